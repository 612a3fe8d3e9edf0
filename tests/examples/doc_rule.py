#!/usr/bin/env python3
"""doc_rule.py readme|man SOURCE_DIR FOLDER: writes FOLDER/Makefile holding
the Makefile rule that README.md ("In a Makefile") or the man page
(EXAMPLES, "In a Makefile") shows, exactly as a user would copy it, and
prints the name of its prerequisite, the .bin file it converts."""
import os
import re
import sys


def readme_rule(source):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"In a Makefile.*?\n```make\n(.*?)```\n", text, re.S)
    return found.group(1) if found else None


def man_rule(source):
    with open(os.path.join(source, "doc", "bin2ram.1"), encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"In a Makefile.*?\n\.nf\n(.*?)\.fi\n", text, re.S)
    if not found:
        return None
    # The man page's escapes as man prints them.
    return found.group(1).replace("\\-", "-").replace("\\&", "").replace("\\e", "\\")


def main():
    kind, source, folder = sys.argv[1:4]
    rule = {"readme": readme_rule, "man": man_rule}[kind](source)
    target = re.match(r"(\S+): (\S+)\n\t", rule or "")
    if not target:
        sys.exit("FAIL: the %s shows no Makefile rule where it did: %r" % (kind, rule))
    with open(os.path.join(folder, "Makefile"), "w") as f:
        f.write(rule)
    print(target.group(2))


if __name__ == "__main__":
    main()
