"""Writes the add-on's texts.py: the window's captions, initial texts and tooltips, read from the
generator's own headers, and the help of the options the add-on shows, read from the wakegen-cli
that the add-on ships; so that no text the window shows is typed a second time.

usage: python3 blender/make_texts.py SOURCE-DIR WAKEGEN-CLI OUTPUT.py
"""
import re
import subprocess
import sys

# The columns of a row of kFields in src/generator/Fields.h, in their order.
FIELD_COLUMNS = ("label", "default", "control", "option", "help_name", "help_note", "caption",
                 "label_control", "tooltip")
# The texts of src/generator/WindowTexts.h and DocumentProcedures.h the add-on shows.
WINDOW_TEXTS = ("kIntensityCaption", "kIntensityText", "kWriteMeshCaption")
PROMPT_TEXTS = ("kFramesPrompt",)
# The options whose --help the add-on gives as tooltips.
HELP_OPTIONS = ("--loop", "--upright", "--mesh", "--fps")

LITERAL = r'"((?:[^"\\]|\\.)*)"'


def unquote(literal):
    """A C++ string literal's text; the headers hold plain text, so an escape is refused."""
    if "\\" in literal:
        sys.exit(f"make_texts: an escape in {literal!r}: read it by hand")
    return literal


def read_fields(header):
    """The rows of kFields, each a dict of FIELD_COLUMNS."""
    rows = []
    for line in header.splitlines():
        if not line.strip().startswith("{Field::"):
            continue
        texts = [unquote(text) for text in re.findall(LITERAL, line)]
        if len(texts) != len(FIELD_COLUMNS):
            sys.exit(f"make_texts: a row of kFields with {len(texts)} texts: {line.strip()}")
        rows.append(dict(zip(FIELD_COLUMNS, texts)))
    if not rows:
        sys.exit("make_texts: no rows of kFields found")
    return rows


def read_constant(header, name):
    """A std::string_view constant, its adjacent literals joined."""
    found = re.search(name + r"\s*=\s*((?:" + LITERAL + r"\s*)+);", header)
    if not found:
        sys.exit(f"make_texts: {name} not found")
    return "".join(unquote(text) for text in re.findall(LITERAL, found.group(1)))


def read_option_help(help_text):
    """Each option of --help with its help, its lines joined."""
    options = {}
    current = None
    for line in help_text.splitlines():
        start = re.match(r"^  (--[a-z-]+)(?: \S+)?\s{2,}(.*)$", line)
        if start:
            current = start.group(1)
            options[current] = start.group(2)
        elif current and re.match(r"^\s{20,}\S", line):
            options[current] += " " + line.strip()
        else:
            current = None
    return options


def main():
    source, cli, output = sys.argv[1:]
    fields = read_fields(open(f"{source}/src/generator/Fields.h", encoding="utf-8").read())
    window = open(f"{source}/src/generator/WindowTexts.h", encoding="utf-8").read()
    prompts = open(f"{source}/src/generator/DocumentProcedures.h", encoding="utf-8").read()
    help_text = subprocess.run([cli, "--help"], check=True, capture_output=True,
                               text=True).stdout
    options = read_option_help(help_text)
    # The headers and the program the add-on ships must be of one tree.
    for field in fields:
        help_line = options.get(field["option"], "")
        if f"(default {field['default']})" not in help_line:
            sys.exit(f"make_texts: {cli} --help gives {field['option']} as {help_line!r}, "
                     f"the headers say its initial text is {field['default']!r}")
    texts = {name: read_constant(window, name) for name in WINDOW_TEXTS}
    texts.update({name: read_constant(prompts, name) for name in PROMPT_TEXTS})
    fps = re.search(r"\(default (\d+)", options.get("--fps", ""))
    if not fps:
        sys.exit(f"make_texts: {cli} --help gives no default of --fps")
    missing = [option for option in HELP_OPTIONS if option not in options]
    if missing:
        sys.exit(f"make_texts: {cli} --help has no {', '.join(missing)}")

    with open(output, "w", encoding="utf-8") as file:
        file.write("# Made by blender/make_texts.py from the generator's headers and --help.\n\n")
        file.write("# The window's fields in its tab order: (option, caption, initial text, "
                   "tooltip).\n")
        file.write("FIELDS = (\n")
        for field in fields:
            row = (field["option"], field["caption"], field["default"], field["tooltip"])
            file.write(f"    {row!r},\n")
        file.write(")\n")
        for name, text in texts.items():
            # kIntensityCaption becomes INTENSITY_CAPTION.
            constant = re.sub(r"(?<!^)(?=[A-Z])", "_", name[1:]).upper()
            file.write(f"{constant} = {text!r}\n")
        file.write(f"FPS_DEFAULT = {int(fps.group(1))}\n")
        file.write("OPTION_HELP = {\n")
        for option in HELP_OPTIONS:
            file.write(f"    {option!r}: {options[option]!r},\n")
        file.write("}\n")


if __name__ == "__main__":
    main()
