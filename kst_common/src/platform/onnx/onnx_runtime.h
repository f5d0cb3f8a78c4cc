#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/onnx/ort_c_api.h"

namespace kst::onnx {

// A failed ONNX Runtime call: the status code and the runtime's own message.
// Loading the library reports ORT_FAIL with the loader's message.
struct OrtError {
    c_api::OrtErrorCode code = c_api::ORT_FAIL;
    std::string message;

    [[nodiscard]] const std::string& text() const { return message; }
};

// Where the library is loaded from: `libonnxruntime.so.1` in the folder of
// the running executable.
std::filesystem::path default_library_path();

// Chooses another library file. Takes effect only before the first session
// is made (the library is loaded once per process); tests use it to make the
// load fail.
void set_library_path(std::filesystem::path path);

// The session settings the program uses.
struct SessionConfig {
    c_api::GraphOptimizationLevel optimization = c_api::ORT_ENABLE_ALL;
    int intra_op_threads = 4;
    // Providers tried in order before the CPU provider; one that cannot be
    // appended is skipped.
    std::vector<std::string> providers;
    bool cpu_arena = false;
};

// An output tensor of a run, owned until destruction.
class Tensor {
public:
    Tensor(Tensor&& other) noexcept;
    Tensor& operator=(Tensor&& other) noexcept;
    Tensor(const Tensor&) = delete;
    Tensor& operator=(const Tensor&) = delete;
    ~Tensor();

    [[nodiscard]] c_api::ONNXTensorElementDataType element_type() const { return element_type_; }
    [[nodiscard]] const std::vector<std::int64_t>& dims() const { return dims_; }
    // The elements as floats; empty unless the element type is float.
    [[nodiscard]] std::span<const float> floats() const;

private:
    friend class Session;
    explicit Tensor(c_api::OrtValue* value) : value_(value) {}
    c_api::OrtValue* value_ = nullptr;
    c_api::ONNXTensorElementDataType element_type_ = c_api::ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
    std::vector<std::int64_t> dims_;
    void* data_ = nullptr;
    std::size_t element_count_ = 0;
};

// One inference session over a model held in memory, with the names of the
// model's inputs and outputs in model order.
class Session {
public:
    // Loads the library and makes the process's environment on first use,
    // then builds the session options and the session from `model` (which
    // needs to stay alive only for this call).
    static std::expected<Session, OrtError> create(std::span<const std::byte> model, const SessionConfig& config);

    Session(Session&& other) noexcept;
    Session& operator=(Session&& other) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    [[nodiscard]] const std::vector<std::string>& input_names() const { return input_names_; }
    [[nodiscard]] const std::vector<std::string>& output_names() const { return output_names_; }

    // A number no other session of this process carries (a moved-from
    // session carries 0), so that results can be tied to the session that
    // made them.
    [[nodiscard]] std::uint64_t id() const { return id_; }
    // The runs this session has started.
    [[nodiscard]] std::uint64_t run_count() const { return run_count_; }

    // Runs the model with one float tensor over `input` (not copied, not
    // kept) bound to the first input, requests every output and returns the
    // first. A model without outputs is an error.
    std::expected<Tensor, OrtError> run_first_output(std::span<float> input, std::span<const std::int64_t> shape);

private:
    explicit Session(c_api::OrtSession* session);
    c_api::OrtSession* session_ = nullptr;
    std::uint64_t id_ = 0;
    std::uint64_t run_count_ = 0;
    std::vector<std::string> input_names_;
    std::vector<std::string> output_names_;
};

}  // namespace kst::onnx
