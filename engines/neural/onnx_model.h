// ONNX Runtime through its C API, loaded at run time: the runtime library
// may be missing (or its Visual C++ runtime may be), and the caller then
// reads with Tesseract instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mapped_file.h"
#include "neural_image.h"

struct OrtApi;
struct OrtEnv;
struct OrtSession;
struct OrtSessionOptions;
struct OrtMemoryInfo;

namespace kova::neural {

class OnnxRuntime {
public:
    OnnxRuntime() = default;
    ~OnnxRuntime();
    OnnxRuntime(const OnnxRuntime&) = delete;
    OnnxRuntime& operator=(const OnnxRuntime&) = delete;

    // Loads the runtime library and creates its environment; false with the
    // reason. Each session's runs use `intraOpThreads` threads.
    bool Load(const std::string& libraryPath, std::string& reason, int intraOpThreads = 1);
    bool Loaded() const { return api_ != nullptr; }

private:
    friend class OnnxModel;
    void* library_ = nullptr;
    const OrtApi* api_ = nullptr;
    OrtEnv* env_ = nullptr;
    OrtSessionOptions* options_ = nullptr;
    // For prepared models (ORT format, already optimised): read as they are.
    OrtSessionOptions* preparedOptions_ = nullptr;
    OrtMemoryInfo* memory_ = nullptr;
};

// Reads a whole file; false when it cannot be read or is empty.
bool ReadModelFile(const std::string& path, std::vector<char>& bytes);

// One model with one input and one float output.
class OnnxModel {
public:
    OnnxModel() = default;
    ~OnnxModel();
    OnnxModel(const OnnxModel&) = delete;
    OnnxModel& operator=(const OnnxModel&) = delete;

    bool Open(OnnxRuntime& runtime, const std::string& modelPath, std::string& reason);
    // From the model file's bytes; `name` only goes into the reason. Sessions
    // of one runtime may be created from several threads at once.
    bool Open(OnnxRuntime& runtime, const std::vector<char>& model, const std::string& name, std::string& reason);
    // A model prepared by the build (prepare_model.cpp): the runtime's own
    // format, already optimised. Its session reads the mapped file in place
    // for as long as it lives, so the model keeps the file.
    bool OpenPrepared(OnnxRuntime& runtime, MappedFile&& file, const std::string& name, std::string& reason);
    // Run may be called from several threads at once.
    bool Run(const Tensor& input, Tensor& output, std::string& reason);
    // Ends the session, and with it the threads it ran on. A library that
    // holds models closes them before it is unloaded: their threads cannot
    // end while the system unloads it, and the process then hung at exit.
    void Close();

private:
    bool Create(OnnxRuntime& runtime, const void* data, size_t size, bool prepared, const std::string& name,
                std::string& reason);

    OnnxRuntime* runtime_ = nullptr;
    OrtSession* session_ = nullptr;
    MappedFile prepared_;
    std::string inputName_, outputName_;
};

}  // namespace kova::neural
