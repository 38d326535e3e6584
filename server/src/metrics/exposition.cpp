/*
 * Writes Prometheus text exposition into one growing string. family() adds the HELP and TYPE
 * lines. Each sample line starts with sample_start(), which writes the name, an optional suffix
 * and the label set; the caller then appends the value. histogram() turns per-bucket counts into
 * cumulative _bucket lines with an le label, followed by _sum in seconds and _count.
 */
#include "metrics/exposition.hpp"

#include <charconv>
#include <cmath>

namespace obrix::metrics {
namespace {

// Backslash and newline are always escaped. A double quote is escaped only when `quotes` is set,
// since label values sit inside quotes but HELP text does not.
void append_escaped(std::string& out, std::string_view text, bool quotes) {
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '"':
                out += quotes ? "\\\"" : "\"";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

std::string format_number(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    // Plain decimals where they are short (bucket bounds read "0.0005", as other exporters
    // write them), exponents for the very large and very small.
    const double size = std::fabs(value);
    // Example: 0.0005 lies within range and prints in fixed form as "0.0005". 0.00001 falls below
    // 1e-4 and takes the shortest round-trip form, which may use an exponent.
    const bool plain = size == 0 || (size >= 1e-4 && size < 1e15);
    char text[64];
    const auto written =
        plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
              : std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

void Exposition::family(std::string_view name, std::string_view type, std::string_view help) {
    text_ += "# HELP ";
    text_ += name;
    text_ += ' ';
    append_escaped(text_, help, false);
    text_ += "\n# TYPE ";
    text_ += name;
    text_ += ' ';
    text_ += type;
    text_ += '\n';
}

void Exposition::sample_start(std::string_view name, std::string_view suffix, Labels labels,
                              std::string_view extra_name, std::string_view extra_value) {
    text_ += name;
    text_ += suffix;
    // With no labels and no extra label, the braces are left out, giving "name value".
    if (labels.size() == 0 && extra_name.empty()) {
        text_ += ' ';
        return;
    }
    // The first label opens the brace, and each label after it starts with a comma.
    char separator = '{';
    const auto label = [&](std::string_view label_name, std::string_view value) {
        text_ += separator;
        text_ += label_name;
        text_ += "=\"";
        append_escaped(text_, value, true);
        text_ += '"';
        separator = ',';
    };
    for (const auto& [label_name, value] : labels) {
        label(label_name, value);
    }
    // The extra label, such as a bucket's le, comes after the caller's labels.
    if (!extra_name.empty()) {
        label(extra_name, extra_value);
    }
    text_ += "} ";
}

void Exposition::sample(std::string_view name, Labels labels, double value) {
    sample_start(name, {}, labels);
    text_ += format_number(value);
    text_ += '\n';
}

void Exposition::sample(std::string_view name, Labels labels, std::uint64_t value) {
    sample_start(name, {}, labels);
    text_ += std::to_string(value);
    text_ += '\n';
}

void Exposition::histogram(std::string_view name, Labels labels,
                           const LatencyHistogram::Reading& reading) {
    std::uint64_t cumulative = 0;
    // The reading holds counts per bucket. The running sum makes each _bucket line cumulative, as
    // the format requires.
    for (std::size_t i = 0; i < reading.buckets.size(); ++i) {
        cumulative += reading.buckets[i];
        // Buckets past the last bound in kBounds are written with le "+Inf".
        const std::string bound = i < LatencyHistogram::kBounds.size()
                                      ? format_number(LatencyHistogram::kBounds[i])
                                      : std::string("+Inf");
        sample_start(name, "_bucket", labels, "le", bound);
        text_ += std::to_string(cumulative);
        text_ += '\n';
    }
    sample_start(name, "_sum", labels);
    // Nanoseconds become seconds, so 1500000000 ns is written as 1.5.
    text_ += format_number(static_cast<double>(reading.sum_nanoseconds) / 1e9);
    text_ += '\n';
    sample_start(name, "_count", labels);
    // The count is the running total after the last bucket, so it always equals the last _bucket
    // line.
    text_ += std::to_string(cumulative);
    text_ += '\n';
}

}  // namespace obrix::metrics
