"""Objects that from_pandas reads as frames, for the tests of what Python code
running during the call can do to the arrays it reads in place."""


def frame_handing_out(array, on_high=None):
    """A frame whose open column hands out `array` itself, as a pandas Series
    may hand out its own values; `on_high`, when given, runs when the high
    column is looked up (after the open column was read)."""

    class Column:
        dtype = array.dtype

        def to_numpy(self, dtype):
            return array

    class Frame:
        open = Column()

        @property
        def high(self):
            if on_high is not None:
                on_high()
            return None

    return Frame()
