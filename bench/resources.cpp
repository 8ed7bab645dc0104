// Resource-side CPU paths: a particle system stepping 500 live particles, and
// parsing a resource script of many declarations.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/drawing/luxParticleSystem.h"
#include "platform/resources/luxScriptResources.h"

namespace {

// Particle lives of 100 s mean no particle dies in the timed steps, so the alive count used for
// items processed stays steady.
void BM_ParticleStep500(benchmark::State& state) {
  luxParticleSystemInfo info;
  info.nEmission = 1000;
  info.fLifetime = -1;
  info.fParticleLifeMin = info.fParticleLifeMax = 100;
  info.fSpeedMin = 10;
  info.fSpeedMax = 50;
  info.fRadialAccelMax = 5;
  info.fTangentialAccelMax = 5;
  info.fSizeStart = info.fSizeEnd = 1;
  info.colColorStart = {1, 1, 1, 1};
  info.colColorEnd = {1, 0, 0, 0};
  luxParticleSystem ps(info);
  ps.FireAt(100, 100);
  // This warm step runs untimed, so the loop measures stepping a filled system rather than filling
  // it.
  ps.Step(1.0f);  // fills all 500
  for (auto _ : state) {
    ps.Step(1.0f / 60.0f);
    benchmark::DoNotOptimize(ps.GetParticlesAlive());
  }
  state.SetItemsProcessed(state.iterations() * ps.GetParticlesAlive());
}
BENCHMARK(BM_ParticleStep500);

void BM_ParseResourceScript(benchmark::State& state) {
  std::string text;
  // Each i adds a Texture and a Sprite naming it, so Arg(1000) parses 2000 declarations. The
  // escaped "\\" puts single backslashes into the text.
  for (int i = 0; i < state.range(0); ++i) {
    std::string n = std::to_string(i);
    text += "Texture t" + n + " { filename = \"data\\Texture\\t" + n + ".png\" resgroup = 2 }\n";
    text += "Sprite s" + n + " { texture = \"t" + n +
            "\" rect = 0, 0, 64, 64 hotspot = 32, 32 color = 80FFFFFF blendmode = COLORADD, NOZWRITE }\n";
  }
  for (auto _ : state) {
    // A new parser each iteration keeps entries from accumulating across runs.
    luxScriptResources m;
    m.ParseText("bench.res", text);
    benchmark::DoNotOptimize(m.Entries(RES_SPRITE).size());
  }
  // Bytes per iteration are the whole text, for example 2000 lines of declarations.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseResourceScript)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
