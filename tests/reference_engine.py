"""The order engine written the plain way, kept as the reference of the
property tests: every open trade is a record that is valued one by one on every
bar, and every order walks the open trades one by one. The same floating-point
operations in the same order as the library, so results agree to the bit.

A signal is sized against the position that the orders which waited through
a fill without a price will leave, taken afresh from the queue every time
(the library keeps it as it goes). Without equity to size from, an equity
fraction only closes the position the whole queue leaves when that position
points the other way. Every order keeps the bar it was placed on. An equity
fraction within 0.00001 of the last one that made an order makes none, unless a
Size order came between them.

Drive it as a Backtest is driven: `step()` and `on_bar_open()` per bar (what
iterating a Backtest does), `apply_signal()`, `on_bar_close()`, or
`run_signals()` (what signal_list does).
"""

import math

EPSILON = 2.220446049250313e-16  # 2^-52
WHOLE = 4503599627370496.0  # 2^52: every double from here on is a whole number
NAN = math.nan


def round_half_away_from_zero(value):
    if not abs(value) < WHOLE:
        return value
    truncated = math.copysign(float(int(value)), value)
    fraction = value - truncated
    if fraction >= 0.5:
        return truncated + 1.0
    if fraction <= -0.5:
        return truncated - 1.0
    return truncated


def divide_or_nan(numerator, divisor):
    return NAN if divisor == 0.0 else numerator / divisor


class QuantityStep:
    def __init__(self, min_qty):
        self.min_qty = min_qty
        self.qty_scale = round_half_away_from_zero(1.0 / min_qty)

    def round(self, size):
        whole_lots = self.qty_scale == 0.0
        steps = size / self.min_qty if whole_lots else size * self.qty_scale
        if math.isfinite(steps) and not abs(steps) < WHOLE:
            return size
        if whole_lots:
            return round_half_away_from_zero(steps + EPSILON) * self.min_qty
        return round_half_away_from_zero(size * self.qty_scale + EPSILON) / self.qty_scale

    def is_valid(self, size):
        return abs(size) >= self.min_qty


class Trade:
    def __init__(self, entry, size):
        self.entry, self.exit, self.size, self.pnl = entry, None, size, NAN

    def copy(self):
        made = Trade(self.entry, self.size)
        made.exit, made.pnl = self.exit, self.pnl
        return made

    def to_dict(self):
        return {"size": self.size, "pnl": self.pnl, "entry": self.entry, "exit": self.exit}


class ReferenceBacktest:
    def __init__(self, bars, min_tick, min_qty, initial_capital=1000.0, process_orders_on_close=False):
        self.bars = bars  # (open, close) pairs
        self.min_tick = min_tick
        self.step_of = QuantityStep(min_qty)
        self.initial_capital = initial_capital
        self.process_orders_on_close = process_orders_on_close
        self.bar_index, self.initialized = 0, False
        self.closed_trades, self.open_trades = [], []
        self.equity_list, self.net_equity_list = [], []
        self.queue = []  # (size, tag, bar placed on), sizes on the step
        self.waiting = 0  # how many orders at the front of the queue waited through a fill without a price
        self.fill_price = NAN
        self.last_close = NAN
        self.fill_source = NAN
        self.open_profit = self.net_profit = self.gross_profit = self.gross_loss = 0.0
        self.winning_trades = self.losing_trades = 0
        self.position_size = 0.0
        # The repeat guard: the fraction of the last equity-fraction order,
        # 0.0 at the start and after a CloseAll, None after a Size order.
        self.last_equity_pct = 0.0

    # ---- prices and hooks

    def round_price(self, price):
        if math.isnan(price) or self.min_tick == 0.0:
            return price
        return round_half_away_from_zero(price / self.min_tick) * self.min_tick

    def current_price(self):
        return self.round_price(self.last_close)

    def update_prices(self):
        open_, close = self.bars[self.bar_index]
        if not math.isnan(close):
            self.last_close = close
        self.fill_source = close if self.process_orders_on_close else open_

    def step(self):
        candidate = self.bar_index + 1 if self.initialized else 0
        if candidate >= len(self.bars):
            return False
        self.bar_index, self.initialized = candidate, True
        return True

    def on_bar_open(self):
        self.equity_list.append(NAN)
        self.net_equity_list.append(NAN)
        self.update_prices()
        if not self.process_orders_on_close:
            self.process_orders()

    def on_bar_close(self):
        self.update_prices()
        if self.process_orders_on_close:
            self.process_orders()

    def run_signals(self, signals):
        for signal in signals:
            if not self.step():
                return
            self.on_bar_open()
            if signal is not None:
                self.apply_signal(signal)
            self.on_bar_close()

    # ---- signals to orders

    def apply_signal(self, signal):
        if signal.size is not None:
            self.last_equity_pct = None
            self.place(signal.size, None)
        elif signal.equity_pct is not None:
            request = self.equity_pct_order(signal.equity_pct)
            if request is not None:
                self.place(*request)
        elif signal.is_close_all:
            self.last_equity_pct = 0.0
            self.queue.append((-self.sizing_position(), None, self.placing_bar()))

    def placing_bar(self):
        """Before the first step an order waits for bar 0."""
        return self.bar_index if self.initialized else 0

    def place(self, size, tag):
        self.queue.append((self.step_of.round(size), tag, self.placing_bar()))

    def position_after(self, position, size):
        """The position an order leaves when it fills, taken on the position as a whole."""
        step = self.step_of
        if size == 0.0 or math.isnan(size):
            return position
        opposite = position != 0.0 and math.copysign(1.0, size) != math.copysign(1.0, position)
        if opposite and abs(size) >= abs(position):
            remainder = step.round(size + position)
            return step.round(0.0 + (remainder if step.is_valid(remainder) else 0.0))
        if opposite or step.is_valid(size):
            return step.round(position + size)
        return position

    def position_after_orders(self, orders):
        position = self.position_size
        for size, _, _ in orders:
            position = self.position_after(position, size)
        return position

    def sizing_position(self):
        """The position once the orders that waited for a price have filled."""
        return self.position_after_orders(self.queue[:self.waiting])

    def sizing_equity(self):
        if not self.equity_list:
            return self.initial_capital
        if not self.process_orders_on_close:
            return self.equity_list[-1]
        open_sum = 0.0
        price = self.current_price()
        for trade in self.open_trades:
            open_sum = open_sum + (price - trade.entry["price"]) * trade.size
        return (self.initial_capital + self.net_profit) + open_sum

    def equity_pct_order(self, fraction):
        equity = self.sizing_equity()
        if math.isnan(equity):
            return None
        if self.last_equity_pct is not None and abs(fraction - self.last_equity_pct) < 0.00001:
            return None
        if equity <= 0.0:
            self.close_without_equity(fraction)
            return None
        price = self.current_price()
        if not (math.isfinite(price) and price > 0.0):
            return None
        sign = math.copysign(1.0, fraction)
        size = self.step_of.round(sign * ((abs(fraction) * equity) / price) - self.sizing_position())
        if size == 0.0 or not math.isfinite(size):
            return None
        if not math.isfinite(self.position_after(self.position_after_orders(self.queue), size)):
            return None
        self.last_equity_pct = fraction
        return size, str(self.bar_index)

    def close_without_equity(self, fraction):
        """Queues the close of the position every queued order leaves, when it
        points the other way from the fraction (either way for a fraction of 0)."""
        position = self.position_after_orders(self.queue)
        if position == 0.0:
            return
        if fraction != 0.0 and math.copysign(1.0, fraction) == math.copysign(1.0, position):
            return
        self.last_equity_pct = fraction
        self.queue.append((-position, str(self.bar_index), self.placing_bar()))

    # ---- fills

    def fill_event(self, order):
        _, tag, order_bar = order
        return {"id": tag, "order_bar_index": order_bar, "fill_bar_index": self.bar_index, "price": self.fill_price,
                "comment": None}

    def open_trade(self, size, order):
        self.open_trades.append(Trade(self.fill_event(order), size))
        self.sum_open_sizes()

    def close_trade(self, trade, order):
        trade.pnl = (self.fill_price - trade.entry["price"]) * trade.size
        trade.exit = self.fill_event(order)
        self.closed_trades.append(trade)
        self.net_profit += trade.pnl
        if trade.pnl > 0.0:
            self.winning_trades += 1
            self.gross_profit += trade.pnl
        else:
            self.losing_trades += 1
            self.gross_loss += abs(trade.pnl)

    def sum_open_sizes(self):
        total = 0.0
        for trade in self.open_trades:
            total = total + trade.size
        self.position_size = self.step_of.round(total)

    def net(self, remaining, order):
        step = self.step_of
        trades = self.open_trades
        if (not math.isnan(remaining) and math.copysign(1.0, remaining) != math.copysign(1.0, trades[0].size)
                and abs(remaining) >= abs(self.position_size)):
            remaining = step.round(remaining + self.position_size)
            while trades:
                self.close_trade(trades.pop(0), order)
            return remaining
        index = 0
        while index < len(trades):
            trade = trades[index]
            if math.copysign(1.0, trade.size) == math.copysign(1.0, remaining):
                index += 1
                continue
            full_close = abs(remaining) >= abs(trade.size)
            left_open = 0.0
            if not full_close:
                left_open = step.round(remaining + trade.size)
                full_close = left_open == 0.0
            if full_close:
                remaining = step.round(remaining + trade.size)
                self.close_trade(trades.pop(index), order)
                if remaining == 0.0:
                    break
                continue
            trade.size = left_open
            closed_part = trade.copy()
            closed_part.size = math.copysign(1.0, left_open) * abs(remaining)
            self.close_trade(closed_part, order)
            remaining = 0.0
            break
        return remaining

    def process_orders(self):
        if self.queue:
            self.fill_price = self.round_price(self.fill_source)
        while self.queue and math.isfinite(self.fill_price):
            order = self.queue.pop(0)
            remaining = order[0]
            if remaining != 0.0 and self.open_trades:
                remaining = self.net(remaining, order)
                self.sum_open_sizes()
            if self.step_of.is_valid(remaining):
                self.open_trade(remaining, order)
        self.waiting = len(self.queue)
        open_sum = 0.0
        price = self.current_price() if self.open_trades else NAN
        for trade in self.open_trades:
            trade.pnl = (price - trade.entry["price"]) * trade.size
            open_sum = open_sum + trade.pnl
        if self.equity_list:
            self.equity_list[-1] = (self.initial_capital + self.net_profit) + open_sum
            self.net_equity_list[-1] = self.initial_capital + self.net_profit
        self.open_profit = open_sum

    # ---- reading

    def trades(self):
        return self.open_trades + self.closed_trades

    def returns_list(self):
        e = self.equity_list
        return [divide_or_nan(e[i] - e[i - 1], e[i - 1]) for i in range(1, len(e))]
