"""A signal handler that runs at every check for signals a call on a backtest
makes, from the first to the last, numbering them: a test then acts at a
check it counts to (the first one of a pass, say), with no timer and no call
long enough for one to fire in.

The handler makes its own signal pending again as its last act, as if the
signal had come once more, and the call's next check runs it. It does that
by a subscript of a dict whose __missing__ makes the signal pending: the
interpreter runs the handler of a pending signal at the next of its own
checks, which a plain call (signal.raise_signal, say) makes as it returns, so
a handler that made its signal pending that way would run again at once,
inside itself, and the call's next check would find nothing pending. A
subscript makes no such check, nor does the handler's return."""

import _thread
import contextlib
import signal


class _PendingSignals(dict):
    __missing__ = staticmethod(_thread.interrupt_main)  # interrupt_main(signum) makes signum pending


_PENDING = _PendingSignals()


def under_way(backtest):
    """Whether a call on `backtest` is under way: a call that drives it holds
    it borrowed from before its arguments are converted until it returns."""
    try:
        backtest.position_size
    except RuntimeError:
        return True
    return False


@contextlib.contextmanager
def at_every_check(backtest, act):
    """Runs act(run) at every check for signals that the next call on
    `backtest` makes, `run` counting them from 1; `act` may raise (a
    KeyboardInterrupt, as Ctrl-C does). Before the call the handler only
    keeps its signal pending; after it, it does nothing."""
    called = [False]
    armed = [True]
    runs = [0]

    def handler(*_):
        if not armed[0]:
            return
        if under_way(backtest):
            called[0] = True
            runs[0] += 1
            act(runs[0])
        elif called[0]:
            return
        _PENDING[signal.SIGUSR1]

    previous = signal.signal(signal.SIGUSR1, handler)
    _PENDING[signal.SIGUSR1]
    try:
        yield
    finally:
        armed[0] = False
        signal.getsignal(signal.SIGUSR1)  # a call: a run still pending (no call came) runs here, and does nothing
        signal.signal(signal.SIGUSR1, previous)
