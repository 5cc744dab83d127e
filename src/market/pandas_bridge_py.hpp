// Moving a bar series to and from a pandas DataFrame (or any object whose
// columns are attributes).
#pragma once

#include "market/ohlcv.hpp"
#include "market/timeframe.hpp"
#include "py/convert.hpp"

namespace kovalt {

// Reads the columns open, high, low, close, volume, then open_time (or time)
// and close_time (or time) as attributes of `frame`; a missing attribute, or
// one holding None, leaves its column missing. Never imports pandas.
ArcOhlcv ohlcv_from_pandas(py::Object frame, std::optional<Timeframe> timeframe);

// pandas.DataFrame of the seven columns, keys in column order.
py::Ref ohlcv_to_pandas(const ArcOhlcv& series);

} // namespace kovalt
