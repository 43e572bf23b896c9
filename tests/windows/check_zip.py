#!/usr/bin/env python3
"""The zip a user copies plug-ins from by hand: exactly the built modules under
one top folder, byte for byte, the licence, and a ReadMe (Windows line ends)
that tells where each module goes.

usage: check_zip.py ZIP LICENSE NAME=BUILT_FILE...
  e.g. check_zip.py Quillfern-1.0.1-win64.zip LICENSE Quillfern.dll=VST/Quillfern.dll
"""
import os
import sys
import zipfile

# Where each kind of module goes, as the ReadMe must say.
FOLDERS = {
    ".vst3": r"C:\Program Files\Common Files\VST3",
    ".clap": r"C:\Program Files\Common Files\CLAP",
    ".dll": r"C:\Program Files\VSTPlugins",
}


def main(zip_path, license_path, modules):
    failures = []
    top = os.path.basename(zip_path)[: -len(".zip")]
    with zipfile.ZipFile(zip_path) as archive:
        files = {info.filename: info for info in archive.infolist() if not info.is_dir()}
        wanted = {f"{top}/{name}": built for name, built in modules.items()}
        wanted[f"{top}/LICENSE.txt"] = license_path
        expected = sorted(list(wanted) + [f"{top}/ReadMe.txt"])
        if sorted(files) != expected:
            failures.append(f"files: got {sorted(files)}, wanted {expected}")
        for entry, built in wanted.items():
            with open(built, "rb") as file:
                if entry in files and archive.read(entry) != file.read():
                    failures.append(f"{entry} is not the built {built}")
        readme = archive.read(f"{top}/ReadMe.txt").decode("ascii") if f"{top}/ReadMe.txt" in files else ""
    if "\n" in readme.replace("\r\n", ""):
        failures.append("ReadMe.txt has lines that do not end in CR LF")
    for name in modules:
        module = os.path.basename(name.split("/")[0])
        folder = FOLDERS[os.path.splitext(module)[1]]
        if module not in readme or folder not in readme:
            failures.append(f"ReadMe.txt does not say that {module} goes to {folder}")
    for failure in failures:
        print("FAIL", failure)
    print(f"{zip_path}: {'ok' if not failures else f'{len(failures)} failures'}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], dict(arg.split("=", 1) for arg in sys.argv[3:])))
