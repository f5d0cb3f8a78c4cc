/*
 * Loads the ONNX Runtime shared library at run time with dlopen and offers model sessions and
 * their output tensors through the library's C function table. The first Session::create loads the
 * library, from the path given to set_library_path or else from beside the executable, copies the
 * needed entries of the versioned table into a typed Api, and creates one environment whose log
 * records go to the program's log; a failed load is tried again on the next call. The loaded
 * runtime sits in a heap-allocated state that is never freed, so the destructors of Session and
 * Tensor can reach the table even during exit. Every runtime object is released through that
 * table, scoped ones by Owned, and each returned status is turned into an OrtError by check.
 */
#include "platform/onnx/onnx_runtime.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/log/log.h"

namespace kst::onnx {
namespace {

using namespace c_api;

// The log target under which both this code's messages and the runtime's own records are written.
constexpr std::string_view kLogTarget = "kst_common::platform::onnx";

// The typed members of the table the program calls.
struct Api {
    // api_from_table fills these members positionally, so their order must match the order of the
    // entries there.
    GetErrorCodeFn GetErrorCode;
    GetErrorMessageFn GetErrorMessage;
    CreateEnvWithCustomLoggerFn CreateEnvWithCustomLogger;
    CreateSessionFromArrayFn CreateSessionFromArray;
    RunFn Run;
    CreateSessionOptionsFn CreateSessionOptions;
    DisableCpuMemArenaFn DisableCpuMemArena;
    SetSessionGraphOptimizationLevelFn SetSessionGraphOptimizationLevel;
    SetIntraOpNumThreadsFn SetIntraOpNumThreads;
    SessionGetCountFn SessionGetInputCount;
    SessionGetCountFn SessionGetOutputCount;
    SessionGetTypeInfoFn SessionGetInputTypeInfo;
    SessionGetTypeInfoFn SessionGetOutputTypeInfo;
    SessionGetNameFn SessionGetInputName;
    SessionGetNameFn SessionGetOutputName;
    CreateTensorWithDataAsOrtValueFn CreateTensorWithDataAsOrtValue;
    GetTensorMutableDataFn GetTensorMutableData;
    CastTypeInfoToTensorInfoFn CastTypeInfoToTensorInfo;
    GetTensorElementTypeFn GetTensorElementType;
    GetDimensionsCountFn GetDimensionsCount;
    GetDimensionsFn GetDimensions;
    GetTypeInfoFn GetTypeInfo;
    CreateMemoryInfoFn CreateMemoryInfo;
    AllocatorFreeFn AllocatorFree;
    GetAllocatorWithDefaultOptionsFn GetAllocatorWithDefaultOptions;
    ReleaseStatusFn ReleaseStatus;
    ReleaseMemoryInfoFn ReleaseMemoryInfo;
    ReleaseSessionFn ReleaseSession;
    ReleaseValueFn ReleaseValue;
    ReleaseTypeInfoFn ReleaseTypeInfo;
    ReleaseSessionOptionsFn ReleaseSessionOptions;
    SessionOptionsAppendExecutionProviderFn SessionOptionsAppendExecutionProvider;
};

// The loaded library, its table and the process's one environment. Kept for
// the life of the process: sessions and tensors may outlive any scope.
struct Runtime {
    // The function pointers copied out of the library's table, valid while the library stays
    // loaded.
    Api api;
    // Filled by CreateEnvWithCustomLogger during load_runtime; passed to every session creation.
    OrtEnv* env = nullptr;
};

using AnyFn = void (*)();

template <typename Fn>
Fn member(const AnyFn* table, std::size_t slot) {
    // The table is read as an array of untyped function pointers; each entry is found by its slot
    // index and cast back to the type it is declared with.
    return reinterpret_cast<Fn>(table[slot]);
}

Api api_from_table(const OrtApi* api_table) {
    const auto* t = reinterpret_cast<const AnyFn*>(api_table);
    // Aggregate initialization: each entry lands in the Api member at the same position, so
    // inserting a member means inserting its entry at the same place.
    return Api{
        member<GetErrorCodeFn>(t, slot::GetErrorCode),
        member<GetErrorMessageFn>(t, slot::GetErrorMessage),
        member<CreateEnvWithCustomLoggerFn>(t, slot::CreateEnvWithCustomLogger),
        member<CreateSessionFromArrayFn>(t, slot::CreateSessionFromArray),
        member<RunFn>(t, slot::Run),
        member<CreateSessionOptionsFn>(t, slot::CreateSessionOptions),
        member<DisableCpuMemArenaFn>(t, slot::DisableCpuMemArena),
        member<SetSessionGraphOptimizationLevelFn>(t, slot::SetSessionGraphOptimizationLevel),
        member<SetIntraOpNumThreadsFn>(t, slot::SetIntraOpNumThreads),
        member<SessionGetCountFn>(t, slot::SessionGetInputCount),
        member<SessionGetCountFn>(t, slot::SessionGetOutputCount),
        member<SessionGetTypeInfoFn>(t, slot::SessionGetInputTypeInfo),
        member<SessionGetTypeInfoFn>(t, slot::SessionGetOutputTypeInfo),
        member<SessionGetNameFn>(t, slot::SessionGetInputName),
        member<SessionGetNameFn>(t, slot::SessionGetOutputName),
        member<CreateTensorWithDataAsOrtValueFn>(t, slot::CreateTensorWithDataAsOrtValue),
        member<GetTensorMutableDataFn>(t, slot::GetTensorMutableData),
        member<CastTypeInfoToTensorInfoFn>(t, slot::CastTypeInfoToTensorInfo),
        member<GetTensorElementTypeFn>(t, slot::GetTensorElementType),
        member<GetDimensionsCountFn>(t, slot::GetDimensionsCount),
        member<GetDimensionsFn>(t, slot::GetDimensions),
        member<GetTypeInfoFn>(t, slot::GetTypeInfo),
        member<CreateMemoryInfoFn>(t, slot::CreateMemoryInfo),
        member<AllocatorFreeFn>(t, slot::AllocatorFree),
        member<GetAllocatorWithDefaultOptionsFn>(t, slot::GetAllocatorWithDefaultOptions),
        member<ReleaseStatusFn>(t, slot::ReleaseStatus),
        member<ReleaseMemoryInfoFn>(t, slot::ReleaseMemoryInfo),
        member<ReleaseSessionFn>(t, slot::ReleaseSession),
        member<ReleaseValueFn>(t, slot::ReleaseValue),
        member<ReleaseTypeInfoFn>(t, slot::ReleaseTypeInfo),
        member<ReleaseSessionOptionsFn>(t, slot::ReleaseSessionOptions),
        member<SessionOptionsAppendExecutionProviderFn>(t, slot::SessionOptionsAppendExecutionProvider),
    };
}

// ONNX Runtime's own log records, possibly from its worker threads.
void log_from_runtime(void*, OrtLoggingLevel severity, const char* category, const char*, const char*,
                      const char* message) {
    // Error and fatal records map to error, warnings to warn, and the rest (info, verbose) to
    // debug.
    const log::Level level = severity >= ORT_LOGGING_LEVEL_ERROR     ? log::Level::error
                             : severity == ORT_LOGGING_LEVEL_WARNING ? log::Level::warn
                                                                     : log::Level::debug;
    // A null category or message is written as empty text.
    log::write(level, kLogTarget,
               fmt::format("[{}] {}", category != nullptr ? category : "", message != nullptr ? message : ""));
}

struct LoaderState {
    // Guards both path and runtime, so only one thread loads the library and concurrent callers
    // wait for it.
    std::mutex mutex;
    // Read only when a load is attempted; once the runtime is loaded a new path has no effect.
    std::optional<std::filesystem::path> path;
    std::optional<Runtime> runtime;  // set once loaded; never unloaded
};

// Made on first use and never destroyed: sessions and tensors kept in other
// function-local statics are released at exit through its function table,
// and those statics may be destroyed after this one would have been.
LoaderState& loader() {
    // The pointer is never deleted, so the state outlives every other static.
    static LoaderState* const state = new LoaderState;
    return *state;
}

OrtError loader_error(const std::filesystem::path& path, std::string_view what) {
    // Every load failure carries ORT_FAIL and a message naming the path.
    return OrtError{ORT_FAIL, fmt::format("cannot load ONNX Runtime from {}: {}", path.string(), what)};
}

// Turns a returned status into the error it carries, releasing it.
std::expected<void, OrtError> check(const Api& api, OrtStatus* status) {
    // The C API returns a null status for success.
    if (status == nullptr) return {};
    // The code and message are read from the status before ReleaseStatus frees it.
    OrtError error{api.GetErrorCode(status), api.GetErrorMessage(status)};
    api.ReleaseStatus(status);
    return std::unexpected(std::move(error));
}

std::expected<Runtime, OrtError> load_runtime(const std::filesystem::path& path) {
    // RTLD_NOW resolves all the library's symbols now, so an unresolvable one fails here rather
    // than at a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return std::unexpected(loader_error(path, why != nullptr ? why : "unknown error"));
    }
    // OrtGetApiBase is the one symbol looked up by name; everything else is reached through the
    // table that base hands out.
    const auto get_base = reinterpret_cast<OrtGetApiBaseFn>(dlsym(handle, "OrtGetApiBase"));
    const OrtApiBase* base = get_base != nullptr ? get_base() : nullptr;
    // GetApi returns null when the library does not offer the requested kApiVersion, which also
    // ends in the failure below.
    const OrtApi* table = base != nullptr ? base->GetApi(kApiVersion) : nullptr;
    if (table == nullptr) {
        // The handle is closed only on failure; a loaded library is never closed.
        dlclose(handle);
        return std::unexpected(loader_error(path, "the library offers no API version 22"));
    }
    Runtime runtime{api_from_table(table), nullptr};
    // The environment passes only warnings and more severe records to log_from_runtime.
    if (auto ok = check(runtime.api, runtime.api.CreateEnvWithCustomLogger(&log_from_runtime, nullptr,
                                                                           ORT_LOGGING_LEVEL_WARNING, "kestrane",
                                                                           &runtime.env));
        !ok) {
        dlclose(handle);
        return std::unexpected(ok.error());
    }
    // The version string comes from the loaded library itself.
    log::info(kLogTarget, "ONNX Runtime {} loaded from {}", base->GetVersionString(), path.string());
    return runtime;
}

// The runtime, loading it on first use. A failed load is tried again on the
// next call.
std::expected<const Runtime*, OrtError> runtime() {
    LoaderState& state = loader();
    std::lock_guard guard(state.mutex);
    // Later calls return the loaded runtime at once.
    if (state.runtime) return &*state.runtime;
    // The path is chosen at each attempt, so set_library_path between failed attempts changes
    // where the next one looks.
    auto loaded = load_runtime(state.path.value_or(default_library_path()));
    if (!loaded) return std::unexpected(loaded.error());
    // The pointer returned stays valid for the rest of the process because the state is never
    // destroyed and its runtime never reset.
    state.runtime = *loaded;
    return &*state.runtime;
}

// Only called while a session or tensor exists, so the runtime is loaded.
const Api& loaded_api() { return loader().runtime->api; }

// Releases the held pointer when it goes out of scope; setting ptr to null first hands the object
// over to the caller instead.
template <typename T, typename Release>
struct Owned {
    T* ptr = nullptr;
    Release release;
    Owned(T* p, Release r) : ptr(p), release(r) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (ptr != nullptr) release(ptr);
    }
};

std::expected<std::string, OrtError> session_name(const Api& api, SessionGetNameFn get, const OrtSession* session,
                                                  std::size_t index) {
    // Names are allocated by the runtime's default allocator and must be freed through it.
    OrtAllocator* allocator = nullptr;
    if (auto ok = check(api, api.GetAllocatorWithDefaultOptions(&allocator)); !ok) return std::unexpected(ok.error());
    char* raw = nullptr;
    if (auto ok = check(api, get(session, index, allocator, &raw)); !ok) return std::unexpected(ok.error());
    // The name is copied into a std::string before the runtime's buffer is freed; a null result
    // gives an empty name.
    std::string name = raw != nullptr ? raw : "";
    if (auto ok = check(api, api.AllocatorFree(allocator, raw)); !ok) return std::unexpected(ok.error());
    return name;
}

// Learns the names of one side (inputs or outputs) and reads each one's type
// information, in model order.
std::expected<std::vector<std::string>, OrtError> session_names(const Api& api, const OrtSession* session,
                                                                SessionGetCountFn count_of, SessionGetNameFn name_of,
                                                                SessionGetTypeInfoFn type_of) {
    std::size_t count = 0;
    if (auto ok = check(api, count_of(session, &count)); !ok) return std::unexpected(ok.error());
    std::vector<std::string> names;
    // `count` comes from the model, so the vector is sized once for all names.
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto name = session_name(api, name_of, session, i);
        if (!name) return std::unexpected(name.error());
        OrtTypeInfo* info = nullptr;
        if (auto ok = check(api, type_of(session, i, &info)); !ok) return std::unexpected(ok.error());
        api.ReleaseTypeInfo(info);
        names.push_back(std::move(*name));
    }
    return names;
}

std::expected<OrtSessionOptions*, OrtError> make_options(const Api& api, const SessionConfig& config) {
    OrtSessionOptions* options = nullptr;
    if (auto ok = check(api, api.CreateSessionOptions(&options)); !ok) return std::unexpected(ok.error());
    // Any early return below releases the options.
    Owned owned(options, api.ReleaseSessionOptions);
    if (auto ok = check(api, api.SetSessionGraphOptimizationLevel(options, config.optimization)); !ok)
        return std::unexpected(ok.error());
    if (auto ok = check(api, api.SetIntraOpNumThreads(options, config.intra_op_threads)); !ok)
        return std::unexpected(ok.error());
    // A provider that cannot be appended is logged and skipped, so the session is still made with
    // the ones that could.
    for (const std::string& provider : config.providers) {
        if (auto ok = check(api, api.SessionOptionsAppendExecutionProvider(options, provider.c_str(), nullptr,
                                                                           nullptr, 0));
            !ok) {
            log::info(kLogTarget, "Execution provider {} skipped: {}", provider, ok.error().message);
        }
    }
    // The CPU memory arena stays on unless the configuration turns it off.
    if (!config.cpu_arena) {
        if (auto ok = check(api, api.DisableCpuMemArena(options)); !ok) return std::unexpected(ok.error());
    }
    // Success hands the options to the caller, who must release them.
    owned.ptr = nullptr;
    return options;
}

}  // namespace

std::filesystem::path default_library_path() {
    std::error_code ec;
    // /proc/self/exe is the symbolic link to the running executable.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read the result is the bare file name, which dlopen looks up in its
    // usual library search paths.
    return (ec ? std::filesystem::path{} : exe.parent_path()) / "libonnxruntime.so.1";
}

void set_library_path(std::filesystem::path path) {
    LoaderState& state = loader();
    std::lock_guard guard(state.mutex);
    // Takes effect only for a load not yet done.
    state.path = std::move(path);
}

// The moved-from tensor is left with a null value and pointer, so its destructor releases nothing.
Tensor::Tensor(Tensor&& other) noexcept
    : value_(std::exchange(other.value_, nullptr)),
      element_type_(other.element_type_),
      dims_(std::move(other.dims_)),
      data_(std::exchange(other.data_, nullptr)),
      element_count_(std::exchange(other.element_count_, 0)) {}

Tensor& Tensor::operator=(Tensor&& other) noexcept {
    if (this != &other) {
        // The tensor's current value is released before it takes over the other's.
        if (value_ != nullptr) loaded_api().ReleaseValue(value_);
        value_ = std::exchange(other.value_, nullptr);
        element_type_ = other.element_type_;
        dims_ = std::move(other.dims_);
        data_ = std::exchange(other.data_, nullptr);
        element_count_ = std::exchange(other.element_count_, 0);
    }
    return *this;
}

Tensor::~Tensor() {
    if (value_ != nullptr) loaded_api().ReleaseValue(value_);
}

std::span<const float> Tensor::floats() const {
    // A tensor of another element type, or one with no data, yields an empty span.
    if (element_type_ != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT || data_ == nullptr) return {};
    return {static_cast<const float*>(data_), element_count_};
}

std::expected<Session, OrtError> Session::create(std::span<const std::byte> model, const SessionConfig& config) {
    // The library is loaded here on first use.
    auto rt = runtime();
    if (!rt) return std::unexpected(rt.error());
    const Api& api = (*rt)->api;
    auto options = make_options(api, config);
    if (!options) return std::unexpected(options.error());
    // The options are released when create returns; the session made from them does not need them
    // afterwards.
    Owned owned_options(*options, api.ReleaseSessionOptions);
    OrtSession* raw = nullptr;
    if (auto ok = check(api, api.CreateSessionFromArray((*rt)->env, model.data(), model.size(), *options, &raw)); !ok)
        return std::unexpected(ok.error());
    // Wrapping the raw session at once means a failure in the name lookups below releases it.
    Session session(raw);
    auto inputs = session_names(api, raw, api.SessionGetInputCount, api.SessionGetInputName, api.SessionGetInputTypeInfo);
    if (!inputs) return std::unexpected(inputs.error());
    auto outputs =
        session_names(api, raw, api.SessionGetOutputCount, api.SessionGetOutputName, api.SessionGetOutputTypeInfo);
    if (!outputs) return std::unexpected(outputs.error());
    session.input_names_ = std::move(*inputs);
    session.output_names_ = std::move(*outputs);
    return session;
}

Session::Session(OrtSession* session) : session_(session) {
    // Ids start at 1 and stay distinct across threads; a moved-from session is left with id 0.
    static std::atomic<std::uint64_t> last_id{0};
    id_ = ++last_id;
}

Session::Session(Session&& other) noexcept
    : session_(std::exchange(other.session_, nullptr)),
      id_(std::exchange(other.id_, 0)),
      run_count_(std::exchange(other.run_count_, 0)),
      input_names_(std::move(other.input_names_)),
      output_names_(std::move(other.output_names_)) {}

Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        // The session held so far is released before this one takes over the other's.
        if (session_ != nullptr) loaded_api().ReleaseSession(session_);
        session_ = std::exchange(other.session_, nullptr);
        id_ = std::exchange(other.id_, 0);
        run_count_ = std::exchange(other.run_count_, 0);
        input_names_ = std::move(other.input_names_);
        output_names_ = std::move(other.output_names_);
    }
    return *this;
}

Session::~Session() {
    if (session_ != nullptr) loaded_api().ReleaseSession(session_);
}

std::expected<Tensor, OrtError> Session::run_first_output(std::span<float> input,
                                                          std::span<const std::int64_t> shape) {
    const Api& api = loaded_api();
    // The model must have at least one input and one output.
    if (input_names_.empty() || output_names_.empty())
        return std::unexpected(OrtError{ORT_INVALID_GRAPH, "the model has no input or no output"});
    OrtMemoryInfo* memory_info = nullptr;
    // Describes CPU memory for the tensor that wraps the caller's buffer.
    if (auto ok = check(api, api.CreateMemoryInfo("Cpu", OrtArenaAllocator, 0, OrtMemTypeDefault, &memory_info)); !ok)
        return std::unexpected(ok.error());
    Owned owned_info(memory_info, api.ReleaseMemoryInfo);
    OrtValue* input_value = nullptr;
    // The input tensor uses the memory of `input` in place, sized in bytes, so the buffer must
    // stay valid through Run below.
    if (auto ok = check(api, api.CreateTensorWithDataAsOrtValue(memory_info, input.data(), input.size_bytes(),
                                                                shape.data(), shape.size(),
                                                                ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &input_value));
        !ok)
        return std::unexpected(ok.error());
    Owned owned_input(input_value, api.ReleaseValue);

    // Only the model's first input is fed; every output is requested.
    const char* input_name = input_names_.front().c_str();
    std::vector<const char*> output_names;
    for (const std::string& name : output_names_) output_names.push_back(name.c_str());
    // Run fills these slots with values it allocates.
    std::vector<OrtValue*> outputs(output_names.size(), nullptr);
    const OrtValue* inputs[] = {input_value};
    // The count includes runs that fail.
    ++run_count_;
    const auto status = api.Run(session_, nullptr, &input_name, inputs, 1, output_names.data(), output_names.size(),
                                outputs.data());
    // Every output after the first is released at once, whatever the status.
    for (std::size_t i = 1; i < outputs.size(); ++i) api.ReleaseValue(outputs[i]);
    // The first output is wrapped before the status is checked, so it is released if the run
    // failed.
    Tensor tensor(outputs.front());
    if (auto ok = check(api, status); !ok) return std::unexpected(ok.error());
    if (tensor.value_ == nullptr) return std::unexpected(OrtError{ORT_FAIL, "the run returned no output"});

    OrtTypeInfo* type_info = nullptr;
    if (auto ok = check(api, api.GetTypeInfo(tensor.value_, &type_info)); !ok) return std::unexpected(ok.error());
    Owned owned_type(type_info, api.ReleaseTypeInfo);
    const OrtTensorTypeAndShapeInfo* tensor_info = nullptr;
    if (auto ok = check(api, api.CastTypeInfoToTensorInfo(type_info, &tensor_info)); !ok)
        return std::unexpected(ok.error());
    if (tensor_info == nullptr) return std::unexpected(OrtError{ORT_INVALID_ARGUMENT, "the output is not a tensor"});
    // The element type is stored so that floats() can refuse other types.
    if (auto ok = check(api, api.GetTensorElementType(tensor_info, &tensor.element_type_)); !ok)
        return std::unexpected(ok.error());
    std::size_t dim_count = 0;
    if (auto ok = check(api, api.GetDimensionsCount(tensor_info, &dim_count)); !ok) return std::unexpected(ok.error());
    tensor.dims_.assign(dim_count, 0);
    if (auto ok = check(api, api.GetDimensions(tensor_info, tensor.dims_.data(), dim_count)); !ok)
        return std::unexpected(ok.error());
    std::size_t count = 1;
    // The product of the dimensions: {2, 3} gives 6 and no dimensions gives 1, while any zero or
    // negative dimension makes the count 0.
    for (const std::int64_t d : tensor.dims_) count *= d > 0 ? static_cast<std::size_t>(d) : 0;
    tensor.element_count_ = count;
    // The data pointer points into the output value the tensor owns, so it is valid as long as the
    // tensor keeps that value.
    if (auto ok = check(api, api.GetTensorMutableData(tensor.value_, &tensor.data_)); !ok)
        return std::unexpected(ok.error());
    return tensor;
}

}  // namespace kst::onnx
