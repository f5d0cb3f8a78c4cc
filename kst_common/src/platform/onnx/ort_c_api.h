/*
 * Declares, with C linkage, the opaque handle types, enums, function-pointer types and table
 * positions through which the program reaches ONNX Runtime without linking against it. Each
 * `...Fn` alias matches by name a constant in `slot`, so casting the table entry at that slot to
 * the like-named alias yields a function with the right signature. Enum values and slot numbers
 * cross the library boundary as plain ints and indices, so each must equal the library's own
 * number.
 */
#pragma once

// The part of ONNX Runtime's C API (version 22, library 1.22.0, Linux x86-64)
// that the program calls. The library ships no header, so the declarations
// are written here from the API's published layout: `OrtGetApiBase` returns
// two function pointers, and `GetApi(22)` returns the `OrtApi` table, an
// array of function pointers in which member n sits at slot n. Every function
// uses the platform's C calling convention; a returned `OrtStatus*` of null
// means success, any other status belongs to the caller.

#include <cstddef>
#include <cstdint>

namespace kst::onnx::c_api {

extern "C" {

// Incomplete types: the program holds and passes pointers to them but never sees their layout or
// size, so they are made, read and released only through functions of the table.
struct OrtEnv;
struct OrtStatus;
struct OrtSession;
struct OrtSessionOptions;
struct OrtRunOptions;
struct OrtMemoryInfo;
struct OrtValue;
struct OrtTypeInfo;
struct OrtTensorTypeAndShapeInfo;
struct OrtAllocator;
struct OrtApi;

// Every enum of the C API has the size of an int.
enum OrtLoggingLevel : int {
    // Ordered by severity; passed as `log_severity_level` to CreateEnvWithCustomLogger and handed
    // back to an `OrtLoggingFunction` as `severity`.
    ORT_LOGGING_LEVEL_VERBOSE = 0,
    ORT_LOGGING_LEVEL_INFO = 1,
    ORT_LOGGING_LEVEL_WARNING = 2,
    ORT_LOGGING_LEVEL_ERROR = 3,
    ORT_LOGGING_LEVEL_FATAL = 4,
};

// Read from a non-null status with GetErrorCode; ORT_OK is 0, matching a null status meaning
// success.
enum OrtErrorCode : int {
    ORT_OK = 0,
    ORT_FAIL = 1,
    ORT_INVALID_ARGUMENT = 2,
    ORT_NO_SUCHFILE = 3,
    ORT_NO_MODEL = 4,
    ORT_ENGINE_ERROR = 5,
    ORT_RUNTIME_EXCEPTION = 6,
    ORT_INVALID_PROTOBUF = 7,
    ORT_MODEL_LOADED = 8,
    ORT_NOT_IMPLEMENTED = 9,
    ORT_INVALID_GRAPH = 10,
    ORT_EP_FAIL = 11,
    ORT_MODEL_LOAD_CANCELED = 12,
    ORT_MODEL_REQUIRES_COMPILATION = 13,
};

// Full optimisation is 99, not 3, so levels cannot be treated as a contiguous range; SessionConfig
// defaults to it.
enum GraphOptimizationLevel : int {
    ORT_DISABLE_ALL = 0,
    ORT_ENABLE_BASIC = 1,
    ORT_ENABLE_EXTENDED = 2,
    ORT_ENABLE_ALL = 99,
};

// Only two element types are named; a tensor of any other type carries a value with no enumerator
// here, which still compares unequal to FLOAT.
enum ONNXTensorElementDataType : int {
    ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED = 0,
    ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT = 1,
};

// Allocator kinds for CreateMemoryInfo; -1 marks an invalid one.
enum OrtAllocatorType : int {
    OrtInvalidAllocator = -1,
    OrtDeviceAllocator = 0,
    OrtArenaAllocator = 1,
};

// The CPU input and output kinds are negative, the default kind is 0.
enum OrtMemType : int {
    OrtMemTypeCPUInput = -2,
    OrtMemTypeCPUOutput = -1,
    OrtMemTypeDefault = 0,
};

using OrtLoggingFunction = void (*)(void* param, OrtLoggingLevel severity, const char* category,
                                    const char* logid, const char* code_location, const char* message);

// The library's one exported entry point returns this.
struct OrtApiBase {
    // Called with kApiVersion; its result is the table that the slot numbers index.
    const OrtApi* (*GetApi)(std::uint32_t version);
    // Returns the library's version as text.
    const char* (*GetVersionString)();
};

using OrtGetApiBaseFn = const OrtApiBase* (*)();

// The members the program calls, each typed as the API declares it.
using CreateStatusFn = OrtStatus* (*)(OrtErrorCode code, const char* msg);
using GetErrorCodeFn = OrtErrorCode (*)(const OrtStatus* status);
using GetErrorMessageFn = const char* (*)(const OrtStatus* status);
using CreateEnvWithCustomLoggerFn = OrtStatus* (*)(OrtLoggingFunction logging_function, void* logger_param,
                                                   OrtLoggingLevel log_severity_level, const char* logid,
                                                   OrtEnv** out);
using CreateSessionFromArrayFn = OrtStatus* (*)(const OrtEnv* env, const void* model_data,
                                                std::size_t model_data_length, const OrtSessionOptions* options,
                                                OrtSession** out);
using RunFn = OrtStatus* (*)(OrtSession* session, const OrtRunOptions* run_options, const char* const* input_names,
                             const OrtValue* const* inputs, std::size_t input_len, const char* const* output_names,
                             std::size_t output_names_len, OrtValue** outputs);
using CreateSessionOptionsFn = OrtStatus* (*)(OrtSessionOptions** options);
using DisableCpuMemArenaFn = OrtStatus* (*)(OrtSessionOptions* options);
using SetSessionGraphOptimizationLevelFn = OrtStatus* (*)(OrtSessionOptions* options, GraphOptimizationLevel level);
using SetIntraOpNumThreadsFn = OrtStatus* (*)(OrtSessionOptions* options, int intra_op_num_threads);
using SessionGetCountFn = OrtStatus* (*)(const OrtSession* session, std::size_t* out);
using SessionGetTypeInfoFn = OrtStatus* (*)(const OrtSession* session, std::size_t index, OrtTypeInfo** type_info);
using SessionGetNameFn = OrtStatus* (*)(const OrtSession* session, std::size_t index, OrtAllocator* allocator,
                                        char** value);
using CreateTensorWithDataAsOrtValueFn = OrtStatus* (*)(const OrtMemoryInfo* info, void* p_data,
                                                        std::size_t p_data_len, const std::int64_t* shape,
                                                        std::size_t shape_len, ONNXTensorElementDataType type,
                                                        OrtValue** out);
using GetTensorMutableDataFn = OrtStatus* (*)(OrtValue* value, void** out);
using CastTypeInfoToTensorInfoFn = OrtStatus* (*)(const OrtTypeInfo* type_info, const OrtTensorTypeAndShapeInfo** out);
using GetTensorElementTypeFn = OrtStatus* (*)(const OrtTensorTypeAndShapeInfo* info, ONNXTensorElementDataType* out);
using GetDimensionsCountFn = OrtStatus* (*)(const OrtTensorTypeAndShapeInfo* info, std::size_t* out);
using GetDimensionsFn = OrtStatus* (*)(const OrtTensorTypeAndShapeInfo* info, std::int64_t* dim_values,
                                       std::size_t dim_values_length);
using GetTypeInfoFn = OrtStatus* (*)(const OrtValue* value, OrtTypeInfo** out);
using CreateMemoryInfoFn = OrtStatus* (*)(const char* name, OrtAllocatorType type, int id, OrtMemType mem_type,
                                          OrtMemoryInfo** out);
using AllocatorFreeFn = OrtStatus* (*)(OrtAllocator* allocator, void* p);
using GetAllocatorWithDefaultOptionsFn = OrtStatus* (*)(OrtAllocator** out);
using ReleaseEnvFn = void (*)(OrtEnv* input);
using ReleaseStatusFn = void (*)(OrtStatus* input);
using ReleaseMemoryInfoFn = void (*)(OrtMemoryInfo* input);
using ReleaseSessionFn = void (*)(OrtSession* input);
using ReleaseValueFn = void (*)(OrtValue* input);
using ReleaseTypeInfoFn = void (*)(OrtTypeInfo* input);
using ReleaseSessionOptionsFn = void (*)(OrtSessionOptions* input);
using SessionOptionsAppendExecutionProviderFn = OrtStatus* (*)(OrtSessionOptions* options, const char* provider_name,
                                                               const char* const* provider_options_keys,
                                                               const char* const* provider_options_values,
                                                               std::size_t num_keys);

}  // extern "C"

// The API version the program asks for, and the number of members that
// version's table has.
inline constexpr std::uint32_t kApiVersion = 22;
// Number of members in the version-22 table; every slot constant below is smaller (the largest is
// 216), so a table of this length covers all of them.
inline constexpr std::size_t kApiSlotCount = 318;

// Slot numbers of the members above in the version-22 table.
namespace slot {
// Numbers skip members the program does not call (3, 5 to 7 and others), so they are positions,
// not counts; a wrong number calls a different function through a mismatched signature.
inline constexpr std::size_t CreateStatus = 0;
inline constexpr std::size_t GetErrorCode = 1;
inline constexpr std::size_t GetErrorMessage = 2;
inline constexpr std::size_t CreateEnvWithCustomLogger = 4;
inline constexpr std::size_t CreateSessionFromArray = 8;
inline constexpr std::size_t Run = 9;
inline constexpr std::size_t CreateSessionOptions = 10;
inline constexpr std::size_t DisableCpuMemArena = 19;
inline constexpr std::size_t SetSessionGraphOptimizationLevel = 23;
inline constexpr std::size_t SetIntraOpNumThreads = 24;
// Input and output variants share one alias: 30 and 31 both use SessionGetCountFn, 33 and 34
// SessionGetTypeInfoFn, 36 and 37 SessionGetNameFn.
inline constexpr std::size_t SessionGetInputCount = 30;
inline constexpr std::size_t SessionGetOutputCount = 31;
inline constexpr std::size_t SessionGetInputTypeInfo = 33;
inline constexpr std::size_t SessionGetOutputTypeInfo = 34;
inline constexpr std::size_t SessionGetInputName = 36;
inline constexpr std::size_t SessionGetOutputName = 37;
// The tensor made here uses the caller's buffer of `p_data_len` bytes, so for floats that length
// is the element count times four.
inline constexpr std::size_t CreateTensorWithDataAsOrtValue = 49;
inline constexpr std::size_t GetTensorMutableData = 51;
inline constexpr std::size_t CastTypeInfoToTensorInfo = 55;
inline constexpr std::size_t GetTensorElementType = 60;
inline constexpr std::size_t GetDimensionsCount = 61;
inline constexpr std::size_t GetDimensions = 62;
inline constexpr std::size_t GetTypeInfo = 66;
inline constexpr std::size_t CreateMemoryInfo = 68;
// SessionGetNameFn writes its string through an OrtAllocator, which slot 78 supplies and slot 76
// frees into.
inline constexpr std::size_t AllocatorFree = 76;
inline constexpr std::size_t GetAllocatorWithDefaultOptions = 78;
// The release functions return void, not a status, so a release cannot report failure; 97 and 99
// are skipped.
inline constexpr std::size_t ReleaseEnv = 92;
inline constexpr std::size_t ReleaseStatus = 93;
inline constexpr std::size_t ReleaseMemoryInfo = 94;
inline constexpr std::size_t ReleaseSession = 95;
inline constexpr std::size_t ReleaseValue = 96;
inline constexpr std::size_t ReleaseTypeInfo = 98;
inline constexpr std::size_t ReleaseSessionOptions = 100;
// Appends an execution provider by name; `num_keys` counts the pairs, so both key and value arrays
// hold that many entries.
inline constexpr std::size_t SessionOptionsAppendExecutionProvider = 216;
}  // namespace slot

}  // namespace kst::onnx::c_api
