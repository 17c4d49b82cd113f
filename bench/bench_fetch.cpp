// The cost of one web request now that each runs in the fetch program
// (ostravo-fetch): a GET of a small page from a loopback server through
// UrlSession, start of the program to its answer. Wall time per request
// (real time), and CPU per request split into the fetch program's (the
// children's CPU as the kernel counts it when they are reaped) and this
// process's (the task thread and the server; the benchmark's own "CPU"
// column counts only the waiting main thread).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <future>

#include "platform/core/UrlSession.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

double cpuMilliseconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_FetchProgramRequest(benchmark::State& state) {
  testing_support::LoopbackHttpServer server([](const testing_support::RecordedRequest&) {
    testing_support::HttpReply reply;
    reply.body = std::string(2048, 'x');
    return reply;
  });
  auto session = state.range(0) ? platform::UrlSession::shared() : platform::UrlSession::makeEphemeral();
  platform::UrlRequest request;
  request.url = server.url("/page");
  double children = cpuMilliseconds(RUSAGE_CHILDREN);
  double self = cpuMilliseconds(RUSAGE_SELF);
  for (auto _ : state) {
    std::promise<platform::DataTaskResult> done;
    session->dataTask(request, [&done](platform::DataTaskResult r) { done.set_value(std::move(r)); });
    auto result = done.get_future().get();
    if (result.error || result.data->size() != 2048) {
      state.SkipWithError(result.error ? result.error->message.c_str() : "short body");
      break;
    }
  }
  double n = static_cast<double>(state.iterations());
  state.counters["fetch_cpu_ms"] = (cpuMilliseconds(RUSAGE_CHILDREN) - children) / n;
  state.counters["own_cpu_ms"] = (cpuMilliseconds(RUSAGE_SELF) - self) / n;
}
BENCHMARK(BM_FetchProgramRequest)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
