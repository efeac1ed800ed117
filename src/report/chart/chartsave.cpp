/*
 * chartsave.cpp - a chart widget's settings and the fields that feed it
 * resolved into a plot, kept in a chart file for the report's output, and
 * the chart component's operations on such files.
 */
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/props/chartdesc.h"
#include "korv/bitop.h"
#include "korv/foundation.h"
#include "korv/foundation/osfile.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldacc.h"
#include "korv/model/screen.h"
#include "rwalloc.h"
#include "rwchart.h"

namespace {

const char CHART_DRIVER[] = "grafsmanV";
enum { FIELD_TEXT = 1024, GIF_WIDTH = 400, GIF_HEIGHT = 300 };
/* The mark of an empty occurrence in a data list. */
const char EMPTY_VALUE[] = ".000012312";

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + separator) {
        if (c != separator) {
            word += c;
            continue;
        }
        size_t a = word.find_first_not_of(' '), b = word.find_last_not_of(' ');
        if (a != std::string::npos)
            words.push_back(word.substr(a, b - a + 1));
        else if (separator != ' ')
            words.emplace_back();
        word.clear();
    }
    return words;
}

/* A source's entries: a literal list after "=" (its first character
   the separator when it is punctuation or a blank), or the occurrences
   of the field it names on the chart's screen. */
std::vector<std::string> source_entries(SCREEN_REC *screen, const char *source, bool data, size_t limit)
{
    std::vector<std::string> entries;
    if (!source || !*source)
        return entries;
    if (source[0] == '=') {
        char separator = ' ';
        const char *list = source + 1;
        if (*list && (std::ispunct(static_cast<unsigned char>(*list)) || *list == ' '))
            separator = *list++;
        entries = split(list, separator);
    } else if (screen) {
        int count = screen_num_occurs_by_name(screen, source);
        for (int i = 1; i <= count && entries.size() < limit; ++i) {
            char buffer[FIELD_TEXT] = {0};
            if (!screen_getfield_by_name(screen, source, i, buffer))
                break;
            buffer[FIELD_TEXT - 1] = '\0';
            std::string t = buffer;
            size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
            t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
            entries.push_back(data && t.empty() ? EMPTY_VALUE : t);
        }
    }
    if (entries.size() > limit)
        entries.resize(limit);
    if (!data)
        if (const unsigned char *table = xlate_table_installed(XLATE_OUTPUT))
            for (std::string &e : entries)
                for (char &c : e)
                    c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return entries;
}

/* A value of a data list: the empty-occurrence mark and anything that is
   no number are missing; an amount's grouping and currency are dropped. */
double value_of(const std::string &word)
{
    if (word == EMPTY_VALUE)
        return NAN;
    std::string plain;
    for (char c : word)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')
            plain += c;
    double v = NAN;
    auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    return r.ec == std::errc() && r.ptr == plain.data() + plain.size() && !plain.empty() && std::fabs(v) <= RW_CHART_LARGEST ? v
                                                                                                         : NAN;
}

std::vector<double> values_of(const std::vector<std::string> &words)
{
    std::vector<double> values;
    for (const std::string &w : words) {
        if (w.empty())
            values.push_back(NAN);
        for (const std::string &piece : split(w, ' '))
            values.push_back(value_of(piece));
    }
    return values;
}

const char *entry(char **vector, int index)
{
    for (int i = 0; vector && vector[i]; ++i)
        if (i == index)
            return vector[i];
    return nullptr;
}

bool number_of(const char *text, double *out)
{
    if (!text || !*text)
        return false;
    double v = value_of(text);
    if (std::isnan(v))
        return false;
    *out = v;
    return true;
}

std::string temporary_name(const char *extension)
{
    const char *base = sm_tmpnam();
    if (!base)
        return std::string();
    std::string name = std::string(base) + "." + extension;
    FILE *f = file_open_path(name.c_str(), FOPEN_WB);
    file_remove(base);
    if (!f)
        return std::string();
    file_close(f);
    return name;
}

} // namespace

int rw_chart_plot_of(BOX_REC *chart, RW_CHART_PLOT *plot)
{
    if (!chart || chart->h.obj_kind != OBJ_BOX || !(chart->box_flags & BX_CHART))
        return -2;
    CHART_DESC *d = chart_desc_of(chart);
    if (!d)
        return -7;
    *plot = RW_CHART_PLOT{};
    SCREEN_REC *screen = chart->h.owner;
    plot->type = d->chart_type >= RW_CHART_PIE && d->chart_type <= RW_CHART_HIGH_LOW ? static_cast<int>(d->chart_type) : static_cast<int>(RW_CHART_BAR);
    plot->orientation = d->orientation;
    plot->title = d->title ? d->title : "";
    plot->subtitle = d->subtitle ? d->subtitle : "";
    double n = 0;
    if (number_of(d->pie_diameter, &n) && n >= 1 && n <= 100)
        plot->pie_diameter = static_cast<int>(n);
    if (number_of(d->pie_start_angle, &n) && std::fabs(n) < 1e6)
        plot->pie_start = static_cast<int>(n) % 360;
    plot->has_y_min = number_of(entry(d->axis_minimum, 1), &plot->y_min);
    plot->has_y_max = number_of(entry(d->axis_maximum, 1), &plot->y_max);

    size_t limit = RW_CHART_MAX_VALUES;
    if ((plot->type == RW_CHART_BAR || plot->type == RW_CHART_HIGH_LOW) && number_of(entry(d->axis_maximum, 0), &n) &&
        n >= 0 && n < limit)
        limit = static_cast<size_t>(n);
    double legend_size = 0;
    bool legends = !number_of(d->legend_text_size, &legend_size) || legend_size >= 0.01;
    int count = plot->type == RW_CHART_PIE ? 1 : text_vector_count(d->value_source);
    count = std::min<int>(count, RW_CHART_MAX_SERIES);
    for (int i = 0; i < count; ++i) {
        RW_CHART_SERIES s;
        s.y = values_of(source_entries(screen, entry(d->value_source, i), true, limit));
        if (s.y.size() > RW_CHART_MAX_VALUES)
            s.y.resize(RW_CHART_MAX_VALUES);
        if (plot->type == RW_CHART_XY) {
            s.x = values_of(source_entries(screen, entry(d->x_value_source, i), true, limit));
            if (s.x.empty() && i == 0)
                for (size_t k = 1; k <= std::max<size_t>(2, s.y.size()); ++k)
                    s.x.push_back(static_cast<double>(k));
            else if (s.x.empty())
                s.x = plot->series.back().x;
            if (s.x.size() > RW_CHART_MAX_VALUES)
                s.x.resize(RW_CHART_MAX_VALUES);
        }
        if (legends && plot->type != RW_CHART_PIE)
            if (const char *l = entry(d->legend, i))
                s.legend = l;
        plot->series.push_back(std::move(s));
    }
    const char *labels = plot->type == RW_CHART_PIE ? d->seg_label_source : entry(d->tick_label_source, 0);
    plot->labels = source_entries(screen, labels, false, 256);
    return 0;
}

int sm_chart_export(BOX_REC *chart, const char *file, const char *driver)
{
    RW_CHART_PLOT plot;
    if (int rc = rw_chart_plot_of(chart, &plot); rc != 0)
        return rc;
    if (!file || !driver)
        return -3;
    if (std::strcmp(driver, CHART_DRIVER) == 0)
        return rw_chart_plot_write(plot, file) == 0 ? 0 : -3;
    if (std::strcmp(driver, "eps") == 0) {
        FILE *f = file_open_path(file, FOPEN_WB);
        int rc = f ? rw_chart_eps_write(plot, f) : -1;
        if (f && file_close(f) != 0)
            rc = -1;
        return rc == 0 ? 0 : -3;
    }
    if (std::strcmp(driver, "gif") == 0)
        return rw_chart_gif_write(plot, file, GIF_WIDTH, GIF_HEIGHT, 0) == 0 ? 0 : -3;
    return -3;
}

int sm_chart_render_file(const char *file, const char *driver, const char *output, const char *format)
{
    if (!driver || std::strcmp(driver, CHART_DRIVER) != 0)
        return -14;
    RW_CHART_PLOT plot;
    if (rw_chart_plot_read(file, &plot) != 0)
        return -3;
    if (!output || !format)
        return -14;
    if (std::strcmp(format, "eps") == 0) {
        FILE *f = file_open_path(output, FOPEN_WB);
        if (!f)
            return -3;
        int rc = rw_chart_eps_write(plot, f);
        if (file_close(f) != 0)
            rc = -1;
        return rc == 0 ? 0 : -3;
    }
    if (std::strcmp(format, "gif") == 0)
        return rw_chart_gif_write(plot, output, GIF_WIDTH, GIF_HEIGHT, 0) == 0 ? 0 : -3;
    /* a Windows metafile comes from the window system's chart window */
    return -14;
}

int sm_chart_image_map(const char *file, const char *output, int first, int second, int transparent)
{
    RW_CHART_PLOT plot;
    if (rw_chart_plot_read(file, &plot) != 0)
        return -3;
    int height = first > 0 && second > 0 ? first : GIF_HEIGHT;
    int width = first > 0 && second > 0 ? second : GIF_WIDTH;
    return rw_chart_gif_write(plot, output, width, height, transparent) == 0 ? 0 : -3;
}

RW_ITEM_CHART *sm_rw_chart_save(BOX_REC *chart)
{
    std::string name = temporary_name("v");
    if (name.empty())
        return nullptr;
    if (sm_chart_export(chart, name.c_str(), CHART_DRIVER) != 0) {
        file_remove(name.c_str());
        return nullptr;
    }
    RW_ITEM_CHART *c = rw_new<RW_ITEM_CHART>();
    if (c)
        c->file = sm_rw_strdup(name.c_str());
    if (!c || !c->file) {
        file_remove(name.c_str());
        sm_rw_free(c);
        return nullptr;
    }
    return c;
}

char **sm_rw_chart_export(char **name, int mode)
{
    if (!name || !*name)
        return name;
    const char *extension = mode == 1 ? "wmf" : "eps";
    std::string target = temporary_name(extension);
    int rc = target.empty() ? -1 : sm_chart_render_file(*name, CHART_DRIVER, target.c_str(), extension);
    file_remove(*name);
    sm_rw_free(*name);
    *name = nullptr;
    if (rc != 0) {
        if (!target.empty())
            file_remove(target.c_str());
        return name;
    }
    *name = sm_rw_strdup(target.c_str());
    return name;
}
