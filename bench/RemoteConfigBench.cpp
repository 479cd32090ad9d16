// A remote configuration document as large as a fetch accepts (1 MiB of small entries), parsed
// as the game parses it (depth checked in one pass before), beside the parser's own callback
// way of checking depth, which looks over the parent after every value. The game parses on a
// worker thread; this is the time that worker takes. Both run the same number of iterations, so
// that the heap is in the same state for each (the parse allocates some 100,000 nodes).

#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "services/HttpRemoteConfigService.h"

namespace {

std::string MegabyteDocument() {
    const size_t limit = HttpRemoteConfigService::kMaxDocumentBytes;
    std::string doc = "{\"full_capping_time\":40";
    for (int n = 0; doc.size() + 40 < limit; ++n) doc += ",\"k" + std::to_string(n) + "\":1";
    doc += ",\"pad\":\"" + std::string(limit - doc.size() - 10, 'x') + "\"}";
    return doc;
}

void BM_RemoteDocumentParse(benchmark::State& state) {
    const std::string doc = MegabyteDocument();
    for (auto _ : state) {
        auto parsed = HttpRemoteConfigService::ParseDocument(doc);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_RemoteDocumentParse)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RemoteDocumentParseWithDepthCallback(benchmark::State& state) {
    const std::string doc = MegabyteDocument();
    for (auto _ : state) {
        bool tooDeep = false;
        const nlohmann::json::parser_callback_t depthCheck =
            [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                if (depth > 64) tooDeep = true;
                return !tooDeep;
            };
        auto parsed = nlohmann::json::parse(doc, depthCheck, false);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_RemoteDocumentParseWithDepthCallback)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
