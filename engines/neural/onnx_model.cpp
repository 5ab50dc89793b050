/*
 * Runs ONNX models through a C API table fetched from a library opened at run time.
 * OnnxRuntime::Load must succeed first; it builds the environment and two option sets, one for
 * .onnx bytes and one for prepared files. The ways of opening a model meet in Create, which swaps
 * in a new session only when it is complete. Run borrows the caller's input and copies the result
 * out. Models have to be closed while their OnnxRuntime still lives.
 */
#include "onnx_model.h"

#if defined(_WIN32)
#include <windows.h>  // the runtime header's annotations need it first
#define _stdcall __stdcall
#endif
#include <onnxruntime_c_api.h>

#include <algorithm>
#include <vector>

#include "shared_library.h"

namespace kova::neural {
namespace {

// The runtime we ship is 1.20, which answers API versions up to 20; the
// header may be newer, so the version is asked for explicitly.
constexpr uint32_t kApiVersion = 20;

// Takes a status: true for success, else false with its message in `reason`.
bool Check(const OrtApi* api, OrtStatus* status, const char* what, std::string& reason) {
    if (!status) return true;
    reason = std::string(what) + ": " + api->GetErrorMessage(status);
    api->ReleaseStatus(status);
    return false;
}

// For clean-up calls whose failure changes nothing: the status still has to be released or it
// leaks.
void Ignore(const OrtApi* api, OrtStatus* status) {
    if (status) api->ReleaseStatus(status);
}

// The options of a prepared model: those of the .onnx, but the graph is not
// optimised again (it was, when prepared), and the session reads the ORT
// format file in place instead of copying its weights.
bool PreparedOptions(const OrtApi* api, const OrtSessionOptions* base, OrtSessionOptions*& prepared,
                     std::string& reason) {
    // The chain stops at the first failure and may leave a half-configured `prepared`, which Load
    // releases. Using the bytes directly means that they must outlive the session, so OpenPrepared
    // keeps the file.
    return Check(api, api->CloneSessionOptions(base, &prepared), "CloneSessionOptions", reason) &&
           Check(api, api->SetSessionGraphOptimizationLevel(prepared, ORT_DISABLE_ALL), "SetOptimization", reason) &&
           Check(api, api->AddSessionConfigEntry(prepared, "session.load_model_format", "ORT"), "format", reason) &&
           Check(api, api->AddSessionConfigEntry(prepared, "session.use_ort_model_bytes_directly", "1"), "bytes",
                 reason) &&
           Check(api, api->AddSessionConfigEntry(prepared, "session.use_ort_model_bytes_for_initializers", "1"),
                 "initializers", reason);
}

}  // namespace

bool ReadModelFile(const std::string& path, std::vector<char>& bytes) {
    // Through a mapping: one way to open a file by its path everywhere (UTF-8
    // on Windows), and the buffer is sized once (growing it chunk by chunk
    // cost a tenth of a second for the recognizer's model under Wine).
    MappedFile file;
    if (!file.Open(path)) {
        bytes.clear();
        return false;
    }
    bytes.assign(file.Data(), file.Data() + file.Size());
    return true;
}

OnnxRuntime::~OnnxRuntime() {
    // A null api_ means that Load never succeeded, and a failed Load has released its own objects.
    // The environment goes last, after the options.
    if (api_) {
        if (memory_) api_->ReleaseMemoryInfo(memory_);
        if (options_) api_->ReleaseSessionOptions(options_);
        if (preparedOptions_) api_->ReleaseSessionOptions(preparedOptions_);
        if (env_) api_->ReleaseEnv(env_);
    }
    // The runtime keeps threads and thread-local state of its own: it stays
    // loaded until the process ends.
}

bool OnnxRuntime::Load(const std::string& libraryPath, std::string& reason, int intraOpThreads) {
    // A second call keeps the first runtime; its path and thread count are ignored.
    if (api_) return true;
    library_ = OpenSharedLibrary(libraryPath, reason);
    if (!library_) return false;
    using GetApiBaseFn = const OrtApiBase*(ORT_API_CALL*)();
    // A missing symbol, a null base and a refused version all end as a null `api`. A 1.17 library,
    // for example, answers null to version 20, and the reason then names its version.
    auto getBase = reinterpret_cast<GetApiBaseFn>(SharedLibrarySymbol(library_, "OrtGetApiBase"));
    const OrtApiBase* base = getBase ? getBase() : nullptr;
    const OrtApi* api = base ? base->GetApi(kApiVersion) : nullptr;
    if (!api) {
        reason = libraryPath + " offers no ONNX Runtime API version 20" +
                 (base ? std::string(" (it is ") + base->GetVersionString() + ")" : std::string());
        return false;
    }
    if (!Check(api, api->CreateEnv(ORT_LOGGING_LEVEL_ERROR, "kova", &env_), "CreateEnv", reason)) return false;
    // With more than one thread, each session has a pool of worker threads:
    // close the models before the library that holds them is unloaded.
    if (!Check(api, api->CreateSessionOptions(&options_), "CreateSessionOptions", reason) ||
        !Check(api, api->SetIntraOpNumThreads(options_, std::max(intraOpThreads, 1)), "SetIntraOpNumThreads",
               reason) ||
        !Check(api, api->SetInterOpNumThreads(options_, 1), "SetInterOpNumThreads", reason) ||
        !Check(api, api->SetSessionExecutionMode(options_, ORT_SEQUENTIAL), "SetSessionExecutionMode", reason) ||
        !Check(api, api->SetSessionGraphOptimizationLevel(options_, ORT_ENABLE_EXTENDED), "SetOptimization", reason) ||
        !Check(api, api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory_), "MemoryInfo", reason) ||
        !PreparedOptions(api, options_, preparedOptions_, reason)) {
        // The destructor skips its releases while api_ is null, so a failure here has to free the
        // parts made so far. Nulling the pointers lets a later Load start over.
        if (options_) api->ReleaseSessionOptions(options_), options_ = nullptr;
        if (preparedOptions_) api->ReleaseSessionOptions(preparedOptions_), preparedOptions_ = nullptr;
        if (env_) api->ReleaseEnv(env_), env_ = nullptr;
        if (memory_) api->ReleaseMemoryInfo(memory_), memory_ = nullptr;
        return false;
    }
    // Set last, because Loaded() reads this pointer: it turns true only when the environment and
    // both option sets exist.
    api_ = api;
    return true;
}

OnnxModel::~OnnxModel() { Close(); }

void OnnxModel::Close() {
    // The session goes before the mapping it may be reading from. The release needs runtime_
    // alive, which NeuralReader ensures by declaring its runtime ahead of its models: members are
    // destroyed in reverse order.
    if (session_) runtime_->api_->ReleaseSession(session_);
    session_ = nullptr;
    prepared_.Close();
}

bool OnnxModel::Open(OnnxRuntime& runtime, const std::string& modelPath, std::string& reason) {
    if (!runtime.Loaded()) {
        reason = "ONNX Runtime is not loaded";
        return false;
    }
    std::vector<char> bytes;
    if (!ReadModelFile(modelPath, bytes)) {
        reason = "cannot read " + modelPath;
        return false;
    }
    return Open(runtime, bytes, modelPath, reason);
}

bool OnnxModel::Open(OnnxRuntime& runtime, const std::vector<char>& model, const std::string& name,
                     std::string& reason) {
    if (!Create(runtime, model.data(), model.size(), false, name, reason)) return false;
    // An earlier prepared file is dropped only now, after Create has released the session that
    // read it. When Create fails, the old session and its mapping both stay usable.
    prepared_.Close();
    return true;
}

bool OnnxModel::OpenPrepared(OnnxRuntime& runtime, MappedFile&& file, const std::string& name, std::string& reason) {
    if (!Create(runtime, file.Data(), file.Size(), true, name, reason)) return false;
    // The session already points into the mapping, so the move must leave the data at the same
    // address. After a failed Create, `file` stays with the caller.
    prepared_ = std::move(file);
    return true;
}

bool OnnxModel::Create(OnnxRuntime& runtime, const void* data, size_t size, bool prepared, const std::string& name,
                       std::string& reason) {
    if (!runtime.Loaded()) {
        reason = "ONNX Runtime is not loaded";
        return false;
    }
    if (!data || size == 0) {
        reason = "empty model " + name;
        return false;
    }
    const OrtApi* api = runtime.api_;
    OrtSession* session = nullptr;
    if (!Check(api,
               api->CreateSessionFromArray(runtime.env_, data, size,
                                           prepared ? runtime.preparedOptions_ : runtime.options_, &session),
               name.c_str(), reason))
        return false;
    OrtAllocator* allocator = nullptr;
    char* input = nullptr;
    char* output = nullptr;
    if (!Check(api, api->GetAllocatorWithDefaultOptions(&allocator), "allocator", reason) ||
        !Check(api, api->SessionGetInputName(session, 0, allocator, &input), "input name", reason) ||
        !Check(api, api->SessionGetOutputName(session, 0, allocator, &output), "output name", reason)) {
        if (input) Ignore(api, api->AllocatorFree(allocator, input));
        api->ReleaseSession(session);
        return false;
    }
    inputName_ = input, outputName_ = output;
    Ignore(api, api->AllocatorFree(allocator, input));
    Ignore(api, api->AllocatorFree(allocator, output));
    if (session_) api->ReleaseSession(session_);
    runtime_ = &runtime;
    session_ = session;
    return true;
}

// Changes no member, so parallel runs only read the session pointer and the names. Open and Close
// must not overlap a run, as nothing here locks.
bool OnnxModel::Run(const Tensor& input, Tensor& output, std::string& reason) {
    if (!session_) {
        reason = "no model";
        return false;
    }
    if (input.values.empty()) {
        reason = "empty input";
        return false;
    }
    const OrtApi* api = runtime_->api_;
    OrtValue* in = nullptr;
    OrtValue* out = nullptr;
    // The tensor borrows `input.values` without copying, so the vector must stay unchanged until
    // ReleaseValue. The length is in bytes: a shape of 1 × 3 × 48 × 320 has 46080 floats, 184320
    // bytes.
    if (!Check(api,
               api->CreateTensorWithDataAsOrtValue(runtime_->memory_, const_cast<float*>(input.values.data()),
                                                   input.values.size() * sizeof(float), input.shape.data(),
                                                   input.shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &in),
               "input tensor", reason))
        return false;
    const char* inputNames[] = {inputName_.c_str()};
    const char* outputNames[] = {outputName_.c_str()};
    // `out` starts null, which makes the runtime allocate the result.
    bool ok = Check(api, api->Run(session_, nullptr, inputNames, &in, 1, outputNames, 1, &out), "Run", reason);
    api->ReleaseValue(in);
    if (!ok) return false;
    OrtTensorTypeAndShapeInfo* info = nullptr;
    size_t dimensions = 0, count = 0;
    float* data = nullptr;
    ok = Check(api, api->GetTensorTypeAndShape(out, &info), "output shape", reason) &&
         Check(api, api->GetDimensionsCount(info, &dimensions), "output shape", reason);
    if (ok) {
        // GetDimensions writes into the vector, so it needs its length first. Should a later step
        // fail, `output` keeps the new shape with its old values.
        output.shape.assign(dimensions, 0);
        ok = Check(api, api->GetDimensions(info, output.shape.data(), dimensions), "output shape", reason) &&
             Check(api, api->GetTensorShapeElementCount(info, &count), "output size", reason) &&
             Check(api, api->GetTensorMutableData(out, reinterpret_cast<void**>(&data)), "output data", reason);
    }
    if (info) api->ReleaseTensorTypeAndShapeInfo(info);
    // `data` points into `out`, so the values are copied before it is released.
    if (ok) output.values.assign(data, data + count);
    api->ReleaseValue(out);
    return ok;
}

}  // namespace kova::neural
