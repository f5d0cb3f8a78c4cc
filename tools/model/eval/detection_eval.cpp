// Scores the band detection flow on folders of synthetic gels written by
// make_eval_set.py (one folder per kind of image): for every row of bands,
// the leftmost band is drawn as the reference and the regions the flow
// returns are matched one-to-one with the true bands of the other lanes,
// under two rules: a box IoU of at least 0.5, and the region's centre lying
// inside the true box. Prints recall and precision of the network path and
// of the threshold path per folder, then a table of the network's figures
// per folder beside those of the true boxes.
//
//     kst_detection_eval [--model MODEL.onnx] FOLDER...
//
// Without --model the embedded model is scored. With KST_EVAL_DUMP set, every
// row with a missed band or a region that matches nothing is printed, each
// line led by the image's file name and the path that ran.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "image_processing/band_detection_model.h"
#include "image_processing/contour_utils.h"
#include "models/image_data.h"
#include "models/settings.h"
#include "scoring.h"

namespace {

using namespace kst;
using eval::Box;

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

Box box_of(const Region& r) {
    return Box{r.x, r.y, std::int64_t{r.x} + r.width, std::int64_t{r.y} + r.height};
}

double ratio(std::size_t a, std::size_t b) { return b ? double(a) / double(b) : 0.0; }

struct Score {
    std::size_t truth = 0, detections = 0;
    std::size_t small_off_band = 0;  // the finder's outlines of 40 x 40 pixels or less that touch no true box
    std::size_t found_iou = 0, found_centre = 0;  // true bands matched; each match is one correct region
    double seconds = 0.0;

    void add(const Score& o) {
        truth += o.truth;
        detections += o.detections;
        found_iou += o.found_iou;
        found_centre += o.found_centre;
        small_off_band += o.small_off_band;
        seconds += o.seconds;
    }
    void print(const char* name) const {
        std::printf("%-28s IoU recall %.4f (%zu/%zu) precision %.4f (%zu/%zu)  centre recall %.4f (%zu) precision %.4f"
                    "  %.1f s",
                    name, ratio(found_iou, truth), found_iou, truth, ratio(found_iou, detections), found_iou,
                    detections, ratio(found_centre, truth), found_centre, ratio(found_centre, detections), seconds);
        if (small_off_band > 0) std::printf("  small off-band outlines %zu", small_off_band);
        std::printf("\n");
    }
};

void dump_row(const std::string& who, int row, const Region& ref, const std::vector<Box>& truth,
              const std::vector<Region>& regions, const Score& s) {
    const char* w = who.c_str();
    std::printf("%s: row %d ref %u,%u %ux%u found %zu (IoU) %zu (centre) of %zu in %zu regions\n", w, row, ref.x,
                ref.y, ref.width, ref.height, s.found_iou, s.found_centre, s.truth, s.detections);
    std::printf("%s:   truth:", w);
    for (const Box& b : truth)
        std::printf(" [%lld,%lld %lldx%lld]", (long long)b.x0, (long long)b.y0, (long long)(b.x1 - b.x0),
                    (long long)(b.y1 - b.y0));
    std::printf("\n%s:   found:", w);
    for (std::size_t i = 1; i < regions.size(); ++i)
        std::printf(" [%u,%u %ux%u]", regions[i].x, regions[i].y, regions[i].width, regions[i].height);
    std::printf("\n");
}

// The network's outlines on the whole image (not only those the flow keeps)
// that are at most 40 pixels wide and high and overlap no true band box: the
// specks and faint blobs a finder should leave alone.
std::size_t small_off_band_outlines(const ImageData& image, const Gel& gel) {
    auto lock = BAND_DETECTION_MODEL().try_lock();
    if (!lock || !**lock) return 0;
    std::size_t n = 0;
    for (const Contour& c : image.processor->find_bands_ai(***lock)) {
        const auto b = contour_utils::contour_bounds(c);
        if (b.max_x - b.min_x >= 40 || b.max_y - b.min_y >= 40) continue;
        const Box o{b.min_x, b.min_y, b.max_x, b.max_y};
        const auto overlaps = [&](const Band& t) {
            return o.x0 <= t.box.x1 && t.box.x0 <= o.x1 && o.y0 <= t.box.y1 && t.box.y0 <= o.y1;
        };
        if (std::ranges::none_of(gel.bands, overlaps)) ++n;
    }
    return n;
}

// `who` names the image and the path in the dump lines.
Score score_gel(const ImageData& image, const Gel& gel, const std::string& who) {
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
        Score s;
        s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        s.truth = truth.size();
        s.detections = regions.size() > 0 ? regions.size() - 1 : 0;  // the reference copy is not a detection
        std::vector<Box> found;
        for (std::size_t i = 1; i < regions.size(); ++i) found.push_back(box_of(regions[i]));
        s.found_iou = eval::match(found, truth, eval::iou_key);
        s.found_centre = eval::match(found, truth, eval::centre_key);
        const bool all_matched = std::min(s.found_iou, s.found_centre) == std::max(s.truth, s.detections);
        if (std::getenv("KST_EVAL_DUMP") != nullptr && !all_matched) dump_row(who, row, ref, truth, regions, s);
        total.add(s);
    }
    return total;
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
        const std::string name = file.filename().string();
        const std::string group = gel.dark_bands ? "dark bands stored" : "light bands stored";
        const std::string polarity = gel.invert ? "read inverted" : "read as stored";
        for (const bool network : {true, false}) {
            settings::set_feature_enabled(Feature::AiBandDetection, network);
            const std::string path = network ? "network" : "threshold";
            Score s = score_gel(image, gel, name + " " + path);
            if (network) s.small_off_band = small_off_band_outlines(image, gel);
            scores[path].add(s);
            scores[path + ", " + group].add(s);
            scores[path + ", " + polarity].add(s);
            scores[path + ", " + std::to_string(gel.bits) + "-bit"].add(s);
        }
        ImageData truth;
        std::vector<Box> boxes;
        for (const Band& b : gel.bands) boxes.push_back(b.box);
        truth.processor.emplace(DecodedImage::make(PixelLayout::Gray8, decoded->width, decoded->height,
                                                   eval::truth_pixels(decoded->width, decoded->height, boxes)),
                                false);
        scores["true boxes (flow limit)"].add(score_gel(truth, gel, name + " true boxes"));
    }
    std::printf("%s: %zu images\n", folder.c_str(), files.size());
    for (const auto& [name, s] : scores) s.print(name.c_str());
    return scores;
}

// "recall / precision" under one rule, three decimals.
std::string figures(const Score& s, std::size_t found) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f / %.3f", ratio(found, s.truth), ratio(found, s.detections));
    return text;
}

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
    struct Row {
        std::string name;
        Score network, limit;
    };
    std::vector<Row> table;
    for (const auto& folder : folders) {
        auto scores = score_folder(folder);
        table.push_back({folder.filename().string(), scores["network"], scores["true boxes (flow limit)"]});
    }
    std::printf("\nrecall / precision of the network path and of the true boxes (flow limit); the network's\n"
                "outlines of at most 40 x 40 pixels off the bands\n"
                "| set | bands | IoU >= 0.5 | centre inside | small off-band outlines | flow limit, IoU |"
                " flow limit, centre |\n| --- | --- | --- | --- | --- | --- | --- |\n");
    for (const Row& r : table)
        std::printf("| %s | %zu | %s | %s | %zu | %s | %s |\n", r.name.c_str(), r.network.truth,
                    figures(r.network, r.network.found_iou).c_str(), figures(r.network, r.network.found_centre).c_str(),
                    r.network.small_off_band, figures(r.limit, r.limit.found_iou).c_str(),
                    figures(r.limit, r.limit.found_centre).c_str());
    return 0;
}
