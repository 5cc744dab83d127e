// docs/indicators.md: every class of `_lib`, grouped by family, written from
// the same descriptions and the same indicator table as _lib-stubs.
#include "base/error.hpp"
#include "indicator_descriptions.hpp"
#include "stubgen.hpp"

#include <cctype>

namespace kovalt::stubgen {
namespace {

// "typing.Optional[builtins.int]" as "Optional[int]": the page names types
// without their modules.
std::string plain_type(std::string text) {
    // Each prefix is erased wherever it occurs, and the search resumes at the erase point because
    // later text has shifted left. For example, "typing.Optional[builtins.int]" loses "builtins."
    // on the first pass and "typing." on the second, giving "Optional[int]".
    for (const std::string prefix : {"builtins.", "typing."}) {
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
            text.erase(at, prefix.size());
        }
    }
    return text;
}

// The anchor a Markdown renderer gives a heading: lower case, spaces as
// hyphens, punctuation other than hyphens and underscores dropped.
std::string anchor_of(std::string_view heading) {
    // Any other byte is dropped, including ':' , '`' and bytes outside ASCII. For example, "Simple
    // moving average: `Incr_fn_sma_efc602`" becomes "simple-moving-average-incr_fn_sma_efc602".
    std::string anchor;
    for (char c : heading) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_') {
            anchor += static_cast<char>(std::tolower(byte));
        } else if (c == ' ') {
            anchor += '-';
        }
    }
    return anchor;
}

// The section heading and the contents link both go through this, so the anchor built from it
// always matches the heading written.
std::string heading_of(const IndicatorDescription& description, const IndicatorClass& indicator) {
    return std::string(description.title) + ": `" + indicator.name + "`";
}

// The page's opening text is literal. None of it is generated from the indicator table, so the
// class counts and the behaviour it states must be kept in step with the table by hand.
constexpr std::string_view introduction = R"(# Indicators

The module `_lib` holds 63 classes: 62 indicators and the compiled script entry. Every one is used the
same way:

```python
from kovalt_core import Ctx, Ohlcv, OhlcvBar
from _lib import Incr_fn_sma_efc602

closes = [100 + i % 7 - i / 10 for i in range(50)]  # or a column of your data
ohlcv = Ohlcv.from_bars([OhlcvBar(open=c, high=c + 1, low=c - 1, close=c, volume=1000) for c in closes])
ctx = Ctx(ohlcv)                                    # one shared cursor over the bars
sma = Incr_fn_sma_efc602(ctx).collect(closes, 14)  # steps every remaining bar: list[float]
```

(`Ohlcv.from_pandas` makes the bars of a DataFrame: README.md shows how.)

- `Class(ctx)` makes an object bound to one `Ctx`. Objects on the same `Ctx` share its cursor: `collect`
  steps the context from the bar after its current one to the last bar, so a second `collect` on the same
  `Ctx` returns `[]`. Give each computation over the whole series its own `Ctx`.
- `next(...)` computes the value of the context's current bar without moving it; `collect(...)` returns one
  value per bar it steps. In `collect` the arguments marked "by bar" below (the sources and a condition) are
  lists indexed by bar number, and the others (lengths, multipliers such as the `factor` of SuperTrend and
  the `mult` of Bollinger bands, flags) are one value for all bars; a list shorter than the bars gives NaN
  (or None) past its end. A NumPy array is read in place; a sequence that is neither a list, a tuple nor an
  array (a `range`, a lazy sequence) is read only as far as the bars go.
- Ctrl-C stops a long `collect` within a few thousand bars. The bars it stepped stay stepped: the `Ctx`
  stands on the last of them, and the same `collect` called again goes on from the next bar.
- Arguments keep the numeric prefix of their names (`_14947_src`): spell it when passing them by keyword.
  An argument of type `float` below (a source, the `factor` of SuperTrend) left out is NaN, a condition
  left out is None, and any other argument left out or None takes the default given below, where it has
  one. Lengths are never checked.
- NaN (or None, for integer and boolean results) means no value: before the first value, which the
  "First value" line of each class places, and on a later bar whose value is missing (a NaN input, a
  0 / 0).
- A NaN source acts by the kind of computation. The simple and the volume-weighted average need `length`
  values that are not NaN before their first value, and after it count a NaN in the window as 0. The
  weighted, linearly weighted and symmetric weighted averages and the deviations (mean absolute, standard,
  the CCI and the three Bollinger classes) are NaN while a NaN is in their window, and the Hull average for
  length + trunc(sqrt(length)) - 1 bars from the NaN on. The highest and lowest values skip a NaN earlier in
  the window and are NaN on the bar of one (their offsets are 0 there). An exponential average is NaN on the
  bar of a NaN input and starts again on the next bar from the simple average of its window, the value the
  SMA gives there. The Fibonacci-weighted average counts a NaN as 0.
- A window whose values are all 0 (or NaN) sums to exactly 0, so a ratio of such sums gives its zero case
  (0 / 0 is NaN) rather than rounding noise. A full window whose values are all one finite number averages
  to exactly that number, so its mean absolute and standard deviations are exactly 0 (a flat price's CCI
  and Bollinger %B are 0 / 0, NaN); the window's sum may still hold rounding residue. A window sum made
  infinite by an infinite value, or by values that overflow together, is a number again once that value
  has left the window.

The type stubs shipped with the wheel (`_lib-stubs`) carry the same text as docstrings.
)";

std::string capitalised(std::string_view text) {
    std::string made(text);
    // Only the first byte is upper-cased, and an empty text stays empty.
    if (!made.empty()) made[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(made[0])));
    return made;
}

// Each paragraph ends with a blank line, so sections can be joined directly. The page trims the
// final one.
std::string class_section(const IndicatorClass& indicator, const IndicatorDescription& description) {
    std::string text = "### " + heading_of(description, indicator) + "\n\n";
    text += capitalised(description.computes) + "\n\n";
    if (description.arguments.empty()) {
        text += "Arguments: none.\n\n";
    } else {
        text += "| argument | type in `next` | in `collect` | meaning |\n|---|---|---|---|\n";
        // The arguments, the `next` parameters and the `collect` parameters are paired by index.
        // The match between argument count and `next` parameter count relies on `description_of`
        // having checked the names in order before this is called.
        for (std::size_t i = 0; i < description.arguments.size(); ++i) {
            const py::ParamOutline& param = indicator.next.params[i];
            text += "| `" + std::string(param.param.name) + "` | `" + plain_type(param.type().text) + "` | " +
                    (read_by_bar(indicator.collect.params[i]) ? "by bar" : "one for all bars") + " | " +
                    capitalised(description.arguments[i].meaning) + " |\n";
        }
        text += "\n";
    }
    // The description's result sentence comes first, followed by the types both methods declare,
    // with their module prefixes stripped.
    text += "Result: " + std::string(description.result) + " `next` returns `" +
            plain_type(indicator.next.result().text) + "`, `collect` `" + plain_type(indicator.collect.result().text) +
            "`.\n\n";
    text += "First value: " + std::string(description.first_value) + "\n\n";
    // The TA-Lib line appears only for classes whose description gives a difference.
    if (!description.talib.empty()) text += "Compared with TA-Lib: " + std::string(description.talib) + "\n\n";
    return text;
}

} // namespace

std::string indicator_page() {
    // The contents list and the sections are built side by side in one pass and joined at the end.
    const std::vector<IndicatorClass> classes = indicator_classes();
    // A linear search over the table, with a fatal error when a description names a class the
    // table lacks.
    auto class_named = [&](std::string_view name) -> const IndicatorClass& {
        for (const IndicatorClass& indicator : classes) {
            if (indicator.name == name) return indicator;
        }
        fatal("a description of " + std::string(name) + ", which is no class of the indicator table");
    };
    std::string contents = std::string(introduction) + "\n";
    std::string sections;
    std::size_t described = 0;
    // Families come in page order. Within a family, classes keep the order of
    // `indicator_descriptions()`, because every description is scanned and those of other families
    // are skipped.
    for (std::string_view family : indicator_families()) {
        sections += "## " + std::string(family) + "\n\n";
        contents += "- " + std::string(family) + ":";
        bool first = true;
        for (const IndicatorDescription& description : indicator_descriptions()) {
            if (description.family != family) continue;
            const IndicatorClass& indicator = class_named(description.class_name);
            // `description_of` returns the first description with this class name. A second
            // description of the same class is therefore a different object, and the address
            // comparison catches it.
            if (&description_of(indicator) != &description) fatal("two descriptions of " + indicator.name);
            // Entries in a family's contents line are separated by ", ". A family with no classes
            // still gets its "- Family:" line and an empty section heading.
            contents += std::string(first ? " " : ", ") + "[" + std::string(description.title) + "](#" +
                        anchor_of(heading_of(description, indicator)) + ")";
            first = false;
            sections += class_section(indicator, description);
            ++described;
        }
        contents += "\n";
    }
    // A description whose family is not in `indicator_families()` is never visited, and neither is
    // a class with no description. Either way, the count falls short of the table's classes.
    if (described != classes.size()) fatal("a description names no family of the page");
    std::string page = contents + "\n" + sections;
    while (page.ends_with("\n\n")) page.pop_back();
    return page;
}

} // namespace kovalt::stubgen
