// prepare_model: saves a model once in the form the engine opens fastest,
// run by the build on the build machine with the same ONNX Runtime release
// as the one shipped (its Linux library):
//
//   prepare_model <runtime library> <model.onnx> <output>
//
// The output is the model in the runtime's own ORT format, its graph already
// optimised at the extended level. Only that level: the next one chooses
// memory layouts for the processor it runs on, and the file is opened on the
// users' machines. The engine opens the file without optimising again and
// falls back to the .onnx when it cannot.
#include <dlfcn.h>

#include <onnxruntime_c_api.h>

#include <cstdio>
#include <string>

namespace {

constexpr uint32_t kApiVersion = 20;  // the release we ship is 1.20

bool Fail(const OrtApi* api, OrtStatus* status, const char* what) {
    if (!status) return false;
    std::fprintf(stderr, "prepare_model: %s: %s\n", what, api->GetErrorMessage(status));
    api->ReleaseStatus(status);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: prepare_model <runtime library> <model.onnx> <output>\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "prepare_model: %s\n", dlerror());
        return 1;
    }
    using GetApiBaseFn = const OrtApiBase* (*)();
    auto getBase = reinterpret_cast<GetApiBaseFn>(dlsym(library, "OrtGetApiBase"));
    const OrtApi* api = getBase ? getBase()->GetApi(kApiVersion) : nullptr;
    if (!api) {
        std::fprintf(stderr, "prepare_model: %s offers no ONNX Runtime API version %u\n", argv[1], kApiVersion);
        return 1;
    }
    // The output is written as the session is created; a file left from a
    // failed run must not be taken for a good one.
    const std::string output = argv[3];
    std::remove(output.c_str());
    OrtEnv* env = nullptr;
    OrtSessionOptions* options = nullptr;
    OrtSession* session = nullptr;
    bool failed = Fail(api, api->CreateEnv(ORT_LOGGING_LEVEL_ERROR, "prepare_model", &env), "CreateEnv") ||
                  Fail(api, api->CreateSessionOptions(&options), "CreateSessionOptions") ||
                  Fail(api, api->SetIntraOpNumThreads(options, 1), "SetIntraOpNumThreads") ||
                  Fail(api, api->SetSessionGraphOptimizationLevel(options, ORT_ENABLE_EXTENDED), "optimization") ||
                  Fail(api, api->AddSessionConfigEntry(options, "session.save_model_format", "ORT"), "format") ||
                  Fail(api, api->SetOptimizedModelFilePath(options, output.c_str()), "output path") ||
                  Fail(api, api->CreateSession(env, argv[2], options, &session), argv[2]);
    if (session) api->ReleaseSession(session);
    if (options) api->ReleaseSessionOptions(options);
    if (env) api->ReleaseEnv(env);
    if (failed) {
        std::remove(output.c_str());
        return 1;
    }
    if (FILE* check = std::fopen(output.c_str(), "rb")) {
        std::fclose(check);
        return 0;
    }
    std::fprintf(stderr, "prepare_model: the runtime wrote no %s\n", output.c_str());
    return 1;
}
