"""A short tour of the library on the bundled sample data.

Run it with `make demo`; it grows as the library does.
"""

import _lib
import kovalt_core


def main():
    print(f"kovalt {kovalt_core._get_core_version()} (indicators {_lib.get_core_version()})")
    print(f"kovalt_core holds {len(kovalt_core.__all__)} names: {', '.join(kovalt_core.__all__)}")
    print(f"_lib holds {len(_lib.__all__)} names: {', '.join(_lib.__all__)}")
    styles = [kovalt_core.LineStyle.Solid(), kovalt_core.LineStyle.Dashed(), kovalt_core.LineStyle.Dotted()]
    print("line styles:", ", ".join(str(style) for style in styles))
    print("label positions:", str(kovalt_core.Position.TopCenter()), str(kovalt_core.Position.BottomCenter()))


if __name__ == "__main__":
    main()
