#!/usr/bin/python3
"""The desktop entry and MIME package the build writes beside the program, checked by the desktop's own
tools: desktop-file-validate accepts the entry, update-mime-database builds a MIME database from the
package in which *.dwg and *.dxf are the two types the entry opens; the entry starts the home page
(the work mode "start" with the files given), names the product as its product strings do, shows an
icon that exists; and the program started without a work mode still ends with -1."""
import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile

BIN = sys.argv[1]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAILED: " + message, flush=True)


entry_path = os.path.join(BIN, "NorvoPlanora.desktop")
mime_path = os.path.join(BIN, "NorvoPlanora-mime.xml")
run = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True)
check(run.returncode == 0 and not run.stdout.strip(), f"desktop-file-validate: {run.returncode} {run.stdout}")

entry = configparser.ConfigParser(interpolation=None, strict=True)
entry.optionxform = str
entry.read(entry_path, encoding="utf-8")
e = entry["Desktop Entry"]
with open(os.path.join(SOURCE, "app", "ProductDef.h"), encoding="utf-8") as f:
    product = re.search(r'GetProductName\(\) const override \{ return L"([^"]+)"', f.read()).group(1)
check(e.get("Name") == product, f"Name {e.get('Name')!r} is not the product's name {product!r}")
check(e.get("Exec") == "NorvoPlanora --WorkMode=start %F", f"Exec {e.get('Exec')!r}")
check(e.get("Type") == "Application", "not an application")
types = [t for t in e.get("MimeType", "").split(";") if t]
check(sorted(types) == ["image/vnd.dwg", "image/vnd.dxf"], f"MimeType {types}")
icon = e.get("Icon", "")
check(os.path.isfile(icon) and open(icon, encoding="utf-8").read().lstrip().startswith("<svg"), f"icon {icon!r}")

# The MIME package as the desktop reads it.
with tempfile.TemporaryDirectory() as tmp:
    packages = os.path.join(tmp, "mime", "packages")
    os.makedirs(packages)
    shutil.copy(mime_path, packages)
    run = subprocess.run(["update-mime-database", "-V", os.path.join(tmp, "mime")], capture_output=True, text=True)
    check(run.returncode == 0 and "error" not in (run.stdout + run.stderr).lower(),
          f"update-mime-database: {run.returncode} {run.stderr}")
    globs = open(os.path.join(tmp, "mime", "globs2"), encoding="utf-8").read() if run.returncode == 0 else ""
    for mime, pattern in (("image/vnd.dwg", "*.dwg"), ("image/vnd.dxf", "*.dxf")):
        check(re.search(rf"^\d+:{re.escape(mime)}:{re.escape(pattern)}$", globs, re.M) is not None,
              f"{pattern} is not {mime} in the built database")
        check(mime in types, f"the entry does not open {mime}")

# Without a work mode the program keeps its start-up rule and ends with -1.
env = dict(os.environ, HOME=tempfile.mkdtemp(), NP_DEBUG_OUTPUT="none")
env.pop("DISPLAY", None)
run = subprocess.run([os.path.join(BIN, "NorvoPlanora")], env=env, capture_output=True, timeout=60)
check(run.returncode == 255, f"NorvoPlanora without a work mode ended with {run.returncode}")
shutil.rmtree(env["HOME"], ignore_errors=True)

if failures:
    sys.exit(1)
print("desktop entry: all checks passed")
