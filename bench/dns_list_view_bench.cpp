// The DNS page's body (the override switch and twenty rows, each watching its own value) in a
// 420 x 760 window to its first frame, then one stored change (the fallback filter's geoip) to
// the next frame; against a plain scroll area of 21 rows of two labels and a check box to its
// first frame, then one check box toggled to the next frame.
#include "settings_rows_bench.h"
#include "views/dns/dns_list_view.h"

namespace {

void BM_DnsListView(benchmark::State& state) {
    ostrune::bench::runSettingsPage<ostrune::DnsListView>(state, [](ostrune::PatchClashConfig c) {
        ostrune::Dns dns = c.dns;
        ostrune::FallbackFilter filter = dns.fallbackFilter;
        filter.geoip = !filter.geoip;
        dns.fallbackFilter = filter;
        c.dns = dns;
        return c;
    });
}

void BM_PlainRows(benchmark::State& state) {
    ostrune::bench::runPlainRows(state, 21);
}

}  // namespace

BENCHMARK(BM_DnsListView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return ostrune::bench::runSettingsBench(argc, argv, "BM_DnsListView", "BM_PlainRows");
}
