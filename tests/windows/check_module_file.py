#!/usr/bin/env python3
"""The built Windows module read back with the mingw binutils: its version
resource and application manifest field by field, its only export, and that
it needs no DLL beyond those every Windows system has.

usage: check_module_file.py MODULE VERSION NAME EXPORT...
  e.g. check_module_file.py Quillfern.dll 1.0.1 Quillfern.dll VSTPluginMain
"""
import codecs
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

TOOL = "x86_64-w64-mingw32-"

# DLLs that ship with every Windows x64 system (and that Wine provides).
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "dwmapi.dll", "gdi32.dll", "imm32.dll",
    "iphlpapi.dll", "kernel32.dll", "msvcrt.dll", "netapi32.dll", "ole32.dll", "oleaut32.dll", "opengl32.dll",
    "rpcrt4.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uuid.dll", "version.dll", "winhttp.dll",
    "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll", "d2d1.dll", "dwrite.dll", "dxgi.dll", "d3d11.dll",
    "setupapi.dll", "shcore.dll", "usp10.dll", "uxtheme.dll",
}

failures = []


def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: got {got!r}, wanted {wanted!r}")


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True, errors="replace").stdout


def main(dll, version, name, wanted_exports):
    major, minor, patch = (int(part) for part in version.split("."))
    resources = run(TOOL + "windres", "--input-format=coff", "-i", dll, "-O", "rc")
    check_version_resource(resources, version)
    check_fixed_version(compiled_resources(dll), (major, minor, patch, 0))
    check_manifest(resources)
    check_exports_and_imports(run(TOOL + "objdump", "-p", dll), name, wanted_exports)

    for failure in failures:
        print("FAIL", failure)
    print(f"{dll}: {'ok' if not failures else f'{len(failures)} failures'}")
    return 1 if failures else 0


def compiled_resources(dll):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "module.res")
        run(TOOL + "windres", "--input-format=coff", "-i", dll, "-O", "res", "-o", path)
        with open(path, "rb") as file:
            return file.read()


def check_fixed_version(res, file_version):
    # The fixed part (VS_FIXEDFILEINFO) as stored: windres's text leaves out
    # fields that are zero, so they are read from the compiled form.
    signature = struct.pack("<I", 0xFEEF04BD)
    expect("fixed version parts", res.count(signature), 1)
    at = res.find(signature)
    if at < 0:
        return
    (_, struct_version, file_ms, file_ls, product_ms, product_ls, flags_mask, flags, os_value, file_type,
     file_subtype, _, _) = struct.unpack_from("<13I", res, at)
    expect("fixed file version", (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF), file_version)
    expect("fixed product version", (product_ms, product_ls), (0, 0))
    expect("file flags", flags, 0)
    expect("operating system", os_value, 0)
    expect("file type", file_type, 0)
    expect("file subtype", file_subtype, 0)


def check_version_resource(rc, version):
    blocks = re.findall(r"^LANGUAGE\s+(\d+),\s*(\d+)\s*\n\s*\n?(\S+)\s+VERSIONINFO\b(.*?)^END", rc, re.S | re.M)
    expect("version resources", len(blocks), 1)
    if not blocks:
        return
    primary, sub, _, body = blocks[0]
    expect("version resource language", (int(sub) << 10) | int(primary), 0x0409)

    tables = re.findall(r'BLOCK\s+"([0-9A-Fa-f]{8})"\s*BEGIN(.*?)END', body, re.S)
    expect("string tables", [name.upper() for name, _ in tables], ["040904E4"])
    values = dict(re.findall(r'VALUE\s+"([^"]+)",\s*"([^"]*)"', tables[0][1])) if tables else {}
    expect("strings", values, {
        "CompanyName": "KORVIN-AUDIO",
        "FileDescription": "Quillfern",
        "FileVersion": version,
        "LegalCopyright": "Copyright KORVIN-AUDIO",
        "ProductName": "Quillfern",
        "ProductVersion": version,
    })
    translation = re.search(r'VALUE\s+"Translation",\s*(.+)$', body, re.M)
    expect("translation", tuple(int(n, 0) for n in re.split(r"\s*,\s*", translation.group(1).strip()))
           if translation else None, (0x409, 1252))


def check_manifest(rc):
    found = re.search(r"^2\s+24\b.*?BEGIN(.*?)^END", rc, re.S | re.M)
    expect("manifest resource (RT_MANIFEST, id 2)", found is not None, True)
    if not found:
        return
    text = decode_raw_resource(found.group(1))
    try:
        root = ET.fromstring(text)
    except ET.ParseError as error:
        failures.append(f"manifest is not XML: {error}")
        return
    asm_v1, asm_v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
    levels = [e.attrib for e in root.iter(asm_v3 + "requestedExecutionLevel")] \
        + [e.attrib for e in root.iter(asm_v1 + "requestedExecutionLevel")]
    expect("requested execution level", levels, [{"level": "asInvoker", "uiAccess": "false"}])
    identities = [(e.get("name"), e.get("version"), e.get("type"))
                  for d in root.iter(asm_v1 + "dependentAssembly") for e in d.iter(asm_v1 + "assemblyIdentity")]
    expect("dependencies", identities, [("Microsoft.Windows.Common-Controls", "6.0.0.0", "win32")])


def decode_raw_resource(body):
    # windres prints a text resource as C-like strings with doubled quotes.
    strings = re.findall(r'^\s*"((?:[^"]|"")*)"\s*$', body, re.M)
    return "".join(codecs.decode(line.replace('""', '"'), "unicode_escape") for line in strings)


def check_exports_and_imports(dump, name, wanted_exports):
    exports = re.search(r"\[Ordinal/Name Pointer\] Table\n(.*?)\n\n", dump, re.S)
    names = re.findall(r"\]\s+(\S+)\s*$", exports.group(1), re.M) if exports else []
    expect("exports", sorted(names), sorted(wanted_exports))
    dll_name = re.search(r"^Name\s+\S+\s+(\S+)$", dump, re.M)
    expect("module name", dll_name.group(1) if dll_name else None, name)
    imports = sorted({name.lower() for name in re.findall(r"^\s*DLL Name: (\S+)$", dump, re.M)})
    expect("imports outside the Windows system DLLs", [d for d in imports if d not in SYSTEM_DLLS], [])
    expect("imports some", bool(imports), True)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]))
