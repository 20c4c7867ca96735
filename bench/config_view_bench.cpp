// The basic configuration page in a 420 x 760 window to its first frame, then one stored change
// (IPv6) to the next frame; against a plain scroll area of 14 rows of two labels and a check box
// to its first frame, then one check box toggled to the next frame.
#include "settings_rows_bench.h"
#include "views/config/config_view.h"

namespace {

void BM_ConfigView(benchmark::State& state) {
    ostrune::bench::runSettingsPage<ostrune::ConfigView>(state, [](ostrune::PatchClashConfig c) {
        c.ipv6 = !c.ipv6;
        return c;
    });
}

void BM_PlainRows(benchmark::State& state) {
    ostrune::bench::runPlainRows(state, 14);
}

}  // namespace

BENCHMARK(BM_ConfigView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return ostrune::bench::runSettingsBench(argc, argv, "BM_ConfigView", "BM_PlainRows");
}
