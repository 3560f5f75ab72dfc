"""Runs the independent model of module assembly the way zova-assemble is run, for tests
that compare the program's output with it:

    model_assemble.py SETTINGS.json TEMPLATE_FOLDER "YYYY-MM-DD hh:mm:ss"

writes the module text to standard output as GBK bytes.
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import assembly_model as model  # noqa: E402


def main():
    settings_path, folder, moment = sys.argv[1:4]
    with open(settings_path, encoding="utf-8-sig") as f:
        settings = model.read_settings(f.read())
    parts = []
    for name in model.TEMPLATE_FILES:
        with open(os.path.join(folder, name), "rb") as f:
            parts.append(model.read_template_file(f.read()))
    day, time = moment.split(" ")
    when = tuple(int(x) for x in day.split("-")) + tuple(int(x) for x in time.split(":"))
    sys.stdout.buffer.write(model.assemble(settings, parts, when))


if __name__ == "__main__":
    main()
