/*
 * chartfile_fuzz.cpp - libFuzzer target: random bytes read as a chart
 * file (it may come out of a report output file), and a plot that was
 * taken laid out and drawn as EPS and as a small GIF picture. Built with
 * clang; not part of ctest.
 */
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korv/report/rwchart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RW_CHART_PLOT plot;
    if (rw_chart_plot_parse(reinterpret_cast<const char *>(data), size, &plot) != 0)
        return 0;
    static const std::string name = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                    "/fuzz_rw_chart." + std::to_string(getpid());
    FILE *eps = std::fopen("/dev/null", "wb");
    if (eps) {
        rw_chart_eps_write(plot, eps);
        std::fclose(eps);
    }
    rw_chart_gif_write(plot, name.c_str(), 64, 48, 1);
    std::remove(name.c_str());
    return 0;
}
