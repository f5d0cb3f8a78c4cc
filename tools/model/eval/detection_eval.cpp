// Scores the band detection flow on folders of synthetic gels written by
// make_eval_set.py (one folder per kind of image): for every row of bands,
// the leftmost band is drawn as the reference and the regions the flow
// returns are matched one-to-one with the true bands of the other lanes (a
// match needs a box IoU of at least 0.5). Prints recall and precision of the
// network path and of the threshold path per folder, then a table of the
// network's figures per folder.
//
//     kst_detection_eval [--model MODEL.onnx] FOLDER...
//
// Without --model the embedded model is scored.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "image_processing/band_detection_model.h"
#include "models/image_data.h"
#include "models/settings.h"

namespace {

using namespace kst;

struct Box {
    std::int64_t x0, y0, x1, y1;  // inclusive pixel bounds
};

struct Band {
    int row, lane;
    Box box;
};

struct Gel {
    std::vector<Band> bands;
    bool dark_bands = false;
    int bits = 8;
    bool invert = true;  // the invert setting the image is read with
};

std::optional<DecodedImage> read_pgm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    std::uint32_t w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    if (magic != "P5" || !in) return std::nullopt;
    const std::size_t n = std::size_t{w} * h;
    if (maxval == 255) {
        std::vector<std::uint8_t> px(n);
        in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(n));
        return DecodedImage::make(PixelLayout::Gray8, w, h, std::move(px));
    }
    std::vector<std::uint8_t> be(2 * n);
    in.read(reinterpret_cast<char*>(be.data()), static_cast<std::streamsize>(be.size()));
    std::vector<std::uint16_t> px(n);
    for (std::size_t i = 0; i < n; ++i) px[i] = static_cast<std::uint16_t>(be[2 * i] << 8 | be[2 * i + 1]);
    return DecodedImage::make(PixelLayout::Gray16, w, h, std::move(px));
}

Gel read_truth(const std::filesystem::path& path) {
    Gel gel;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("# ")) {
            int dark = 0;
            int invert = 1;  // older sets say nothing: read inverted, as the program does by default
            std::sscanf(line.c_str(), "# dark_bands=%d bits=%d invert=%d", &dark, &gel.bits, &invert);
            gel.dark_bands = dark != 0;
            gel.invert = invert != 0;
            continue;
        }
        if (line.starts_with("row")) continue;
        std::istringstream s(line);
        Band b{};
        s >> b.row >> b.lane >> b.box.x0 >> b.box.y0 >> b.box.x1 >> b.box.y1;
        if (s) gel.bands.push_back(b);
    }
    return gel;
}

double iou(const Box& a, const Box& b) {
    const std::int64_t ix = std::min(a.x1, b.x1) - std::max(a.x0, b.x0) + 1;
    const std::int64_t iy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0) + 1;
    if (ix <= 0 || iy <= 0) return 0.0;
    const double inter = static_cast<double>(ix) * static_cast<double>(iy);
    const auto area = [](const Box& c) { return static_cast<double>(c.x1 - c.x0 + 1) * static_cast<double>(c.y1 - c.y0 + 1); };
    return inter / (area(a) + area(b) - inter);
}

Box box_of(const Region& r) {
    return Box{r.x, r.y, std::int64_t{r.x} + r.width, std::int64_t{r.y} + r.height};
}

struct Score {
    std::size_t truth = 0, found = 0, detections = 0, correct = 0;
    double seconds = 0.0;

    void add(const Score& o) {
        truth += o.truth;
        found += o.found;
        detections += o.detections;
        correct += o.correct;
        seconds += o.seconds;
    }
    void print(const char* name) const {
        std::printf("%-28s recall %.4f (%zu/%zu)  precision %.4f (%zu/%zu)  %.1f s\n", name,
                    truth ? double(found) / double(truth) : 0.0, found, truth,
                    detections ? double(correct) / double(detections) : 0.0, correct, detections, seconds);
    }
};

// Greedy one-to-one matching, best IoU first.
Score score_row(const std::vector<Region>& regions, const std::vector<Box>& truth) {
    Score s;
    s.truth = truth.size();
    s.detections = regions.size() > 0 ? regions.size() - 1 : 0;  // the reference copy is not a detection
    struct Pair {
        double iou;
        std::size_t d, t;
    };
    std::vector<Pair> pairs;
    for (std::size_t d = 1; d < regions.size(); ++d)
        for (std::size_t t = 0; t < truth.size(); ++t)
            if (const double v = iou(box_of(regions[d]), truth[t]); v >= 0.5) pairs.push_back({v, d, t});
    std::ranges::sort(pairs, std::greater{}, &Pair::iou);
    std::vector<bool> used_d(regions.size()), used_t(truth.size());
    for (const Pair& p : pairs) {
        if (used_d[p.d] || used_t[p.t]) continue;
        used_d[p.d] = used_t[p.t] = true;
        ++s.found;
    }
    s.correct = s.found;
    return s;
}

Score score_gel(const ImageData& image, const Gel& gel) {
    std::map<int, std::vector<Band>> rows;
    for (const Band& b : gel.bands) rows[b.row].push_back(b);
    Score total;
    for (auto& [row, bands] : rows) {
        std::ranges::sort(bands, {}, &Band::lane);
        if (bands.size() < 2) continue;
        Region ref;
        const Box& rb = bands.front().box;
        ref.x = static_cast<std::uint32_t>(rb.x0);
        ref.y = static_cast<std::uint32_t>(rb.y0);
        ref.width = static_cast<std::uint32_t>(rb.x1 - rb.x0);
        ref.height = static_cast<std::uint32_t>(rb.y1 - rb.y0);
        std::vector<Box> truth;
        for (std::size_t i = 1; i < bands.size(); ++i) truth.push_back(bands[i].box);
        const auto start = std::chrono::steady_clock::now();
        const std::vector<Region> regions = image.roi_detection(ref);
        Score s = score_row(regions, truth);
        if (std::getenv("KST_EVAL_DUMP") != nullptr && s.found < s.truth) {
            std::printf("row %d ref %u,%u %ux%u found %zu/%zu of %zu regions\n  truth:", row, ref.x, ref.y, ref.width,
                        ref.height, s.found, s.truth, s.detections);
            for (const Box& b : truth) std::printf(" [%lld,%lld %lldx%lld]", (long long)b.x0, (long long)b.y0, (long long)(b.x1 - b.x0), (long long)(b.y1 - b.y0));
            std::printf("\n  found:");
            for (std::size_t i = 1; i < regions.size(); ++i) std::printf(" [%u,%u %ux%u]", regions[i].x, regions[i].y, regions[i].width, regions[i].height);
            std::printf("\n");
        }
        s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total.add(s);
    }
    return total;
}

// The true band boxes drawn white on black: the threshold path finds them
// exactly, so the flow's score on it is the best any finder can reach.
ImageData truth_image(const DecodedImage& like, const Gel& gel) {
    std::vector<std::uint8_t> px(std::size_t{like.width} * like.height, 0);
    for (const Band& b : gel.bands)
        for (std::int64_t y = b.box.y0; y <= b.box.y1; ++y)
            for (std::int64_t x = b.box.x0; x <= b.box.x1; ++x) px[std::size_t(y) * like.width + std::size_t(x)] = 255;
    ImageData image;
    image.processor.emplace(DecodedImage::make(PixelLayout::Gray8, like.width, like.height, std::move(px)), false);
    return image;
}

bool load_model_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto session = onnx::Session::create(std::as_bytes(std::span(bytes)), band_detection_model::session_config());
    if (!session) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, session.error().text().c_str());
        return false;
    }
    **BAND_DETECTION_MODEL().try_lock() = std::move(*session);
    return true;
}

// Every figure of one folder, by path and kind of image.
std::map<std::string, Score> score_folder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".pgm") files.push_back(e.path());
    std::ranges::sort(files);
    std::map<std::string, Score> scores;
    for (const auto& file : files) {
        const auto decoded = read_pgm(file);
        if (!decoded) continue;
        const Gel gel = read_truth(std::filesystem::path(file).replace_extension(".tsv"));
        ImageData image;
        image.processor.emplace(*decoded, gel.invert);
        const std::string group = gel.dark_bands ? "dark bands stored" : "light bands stored";
        const std::string polarity = gel.invert ? "read inverted" : "read as stored";
        for (const bool network : {true, false}) {
            settings::set_feature_enabled(Feature::AiBandDetection, network);
            const Score s = score_gel(image, gel);
            const std::string path = network ? "network" : "threshold";
            scores[path].add(s);
            scores[path + ", " + group].add(s);
            scores[path + ", " + polarity].add(s);
            scores[path + ", " + std::to_string(gel.bits) + "-bit"].add(s);
        }
        scores["true boxes (flow limit)"].add(score_gel(truth_image(*decoded, gel), gel));
    }
    std::printf("%s: %zu images\n", folder.c_str(), files.size());
    for (const auto& [name, s] : scores) s.print(name.c_str());
    return scores;
}

double ratio(std::size_t a, std::size_t b) { return b ? double(a) / double(b) : 0.0; }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> folders;
    const char* model = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--model" && i + 1 < argc) {
            model = argv[++i];
        } else {
            folders.emplace_back(arg);
        }
    }
    if (folders.empty()) {
        std::fprintf(stderr, "usage: kst_detection_eval [--model MODEL.onnx] FOLDER...\n");
        return 2;
    }
    if (model != nullptr ? !load_model_file(model) : !band_detection_model::try_load()) return 1;
    std::vector<std::pair<std::string, Score>> table;
    for (const auto& folder : folders) table.emplace_back(folder.filename().string(), score_folder(folder)["network"]);
    std::printf("\n| set | bands | network recall | network precision |\n| --- | --- | --- | --- |\n");
    for (const auto& [name, s] : table)
        std::printf("| %s | %zu | %.3f | %.3f |\n", name.c_str(), s.truth, ratio(s.found, s.truth),
                    ratio(s.correct, s.detections));
    return 0;
}
