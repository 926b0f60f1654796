"""The VERBS section of varnel(1), as a help2man include, from the help of
each verb: its usage line, description, arguments and options.

    verb_sections.py VARNEL OUTPUT
"""
import os
import re
import subprocess
import sys


def help_of(varnel, *args):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("LANGUAGE", None)
    return subprocess.run([varnel, *args, "--help"], env=env, check=True,
                          capture_output=True, text=True).stdout


def roff(text):
    """Text for a roff line: backslashes escaped, hyphens as minus signs, and
    no control character at the start."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def blocks(help_text):
    """The usage line, the description and {heading: [(item, text)]}."""
    lines = help_text.split("\n")
    usage = lines[0].removeprefix("Usage: ")
    description = []
    i = 2
    while i < len(lines) and lines[i]:
        description.append(lines[i])
        i += 1
    groups = {}
    heading = None
    for line in lines[i:]:
        if re.match(r"^\S.*:$", line):
            heading = line[:-1]
            groups[heading] = []
        elif heading and line.startswith("  "):
            item, _, text = line.strip().partition("  ")
            if line.startswith(" " * 24) and groups[heading]:
                # The text of an item too wide for its column.
                name, before = groups[heading][-1]
                groups[heading][-1] = (name, (before + " " + line.strip()).strip())
            else:
                groups[heading].append((item, text.strip()))
        elif not line:
            heading = None
    return usage, description, groups


def item_name(item):
    # "AMOUNT INT REQUIRED" -> "AMOUNT"; "--kind TEXT:{a,b}" stays.
    return re.sub(r" (INT|TEXT)( REQUIRED)?$", "", item)


def main():
    varnel, output = sys.argv[1], sys.argv[2]
    _, _, top = blocks(help_of(varnel))
    verbs = [name for name, _ in top["Verbs"]]
    out = ["[VERBS]",
           "What each verb does, with its arguments and options, as",
           ".B varnel VERB \\-\\-help",
           "prints them."]
    for verb in verbs:
        usage, description, groups = blocks(help_of(varnel, verb))
        out.append(".SS " + roff(verb))
        out.append(".B " + roff(usage))
        out.append(".PP")
        out.extend(roff(line) for line in description)
        for heading in ("Arguments", "Options"):
            for item, text in groups.get(heading, []):
                out.append(".TP")
                out.append(".B " + roff(item_name(item)))
                out.append(roff(text))
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


main()
