# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

"""Checks the resources of the Windows programs, as Windows reads them:

    python3 packaging/windows/check_resources.py VERSION [--icon FILE.ico] FILE.exe...
    python3 packaging/windows/check_resources.py VERSION --nsis --icon FILE.ico setup.exe uninstall.exe

Each program must carry the icon (IDI_ICON1, the one Qt gives the windows,
16 to 256 px; the very images of FILE.ico where given), a version resource of
VERSION naming the program, and the application manifest (asInvoker, Windows
10/11, per-monitor DPI awareness v2, common controls 6). Its PE header bears no
build time: none, or SOURCE_DATE_EPOCH. With --nsis the files are the installer
and its uninstaller: NSIS's icon group (103) holds FILE.ico's images, and the
version resource describes each as what it is, and the manifest of each asks
for an administrator's rights (requireAdministrator: both work on Program Files
and HKLM) on Windows 10/11. Prints what is wrong and exits with 1 if a file has
a fault.
"""

import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

ICON_SIZES = {16, 20, 24, 32, 40, 48, 64, 128, 256}
PRODUCT = "H.248 TestSuite Quillmark"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24


def resources(pe, kind):
    """{name or id: [data of each language]} of one resource type."""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for entry in directory.entries if directory else []:
        if entry.id != kind:
            continue
        for named in entry.directory.entries:
            key = str(named.name) if named.name is not None else named.id
            found[key] = [pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                          for language in named.directory.entries]
    return found


def ico_images(path):
    """{width: image bytes} of an .ico file."""
    data = open(path, "rb").read()
    count = struct.unpack_from("<H", data, 4)[0]
    images = {}
    for at in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * at)
        images[width or 256] = data[offset:offset + size]
    return images


def icon_faults(pe, group, ico):
    groups = resources(pe, RT_GROUP_ICON)
    if group not in groups:
        return [f"no icon group {group} (groups: {sorted(map(str, groups))})"]
    icons = resources(pe, RT_ICON)
    expected = ico_images(ico) if ico else {}
    data = groups[group][0]
    _, kind, count = struct.unpack_from("<HHH", data)
    sizes = set()
    faults = []
    for at in range(count):
        width, height, _, _, _, bits, size, ident = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * at)
        width, height = width or 256, height or 256
        sizes.add(width)
        image = icons.get(ident, [b""])[0]
        if len(image) != size or width != height or bits != 32:
            faults.append(f"icon {ident}: {width}x{height}, {bits} bits, {len(image)} of {size} bytes")
        # Bitmaps start with their header, the 256 px one is PNG.
        elif not (image.startswith(b"\x89PNG") or struct.unpack_from("<I", image)[0] == 40):
            faults.append(f"icon {ident} ({width} px) is neither a bitmap nor PNG")
        elif expected and expected.get(width) != image:
            faults.append(f"the {width} px icon is not the one of the .ico")
    if kind != 1 or sizes != ICON_SIZES:
        faults.append(f"icon sizes {sorted(sizes)}, not {sorted(ICON_SIZES)}")
    return faults


def version_faults(pe, path, version, nsis):
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        return ["no version resource"]
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = [int(part) for part in version.split(".")] + [0] * (4 - len(version.split(".")))
    wanted = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
    faults = []
    for field in ("File", "Product"):
        got = (getattr(fixed, f"{field}VersionMS"), getattr(fixed, f"{field}VersionLS"))
        if got != wanted:
            faults.append(f"{field}Version numbers {got}, not {wanted}")
    strings = {}
    for info in pe.FileInfo[0]:
        for table in getattr(info, "StringTable", []):
            strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
    expected = {
        "FileVersion": version,
        "ProductVersion": version,
        "ProductName": PRODUCT,
        "CompanyName": "The Quillmark developers",
        "LegalCopyright": "MIT licence, the Quillmark developers",
        "OriginalFilename": os.path.basename(path),
    }
    if nsis and os.path.basename(path).lower() != "uninstall.exe":
        expected["OriginalFilename"] = f"quillmark-{version}-setup.exe"
    for key, value in expected.items():
        if strings.get(key, "").lower() != value.lower():
            faults.append(f"{key} is {strings.get(key)!r}, not {value!r}")
    description = strings.get("FileDescription", "")
    if not description.startswith(PRODUCT):
        faults.append(f"FileDescription {description!r}")
    if nsis:
        what = "uninstaller" if os.path.basename(path).lower() == "uninstall.exe" else "installer"
        if description != f"{PRODUCT} {version} {what}":
            faults.append(f"FileDescription {description!r} of the {what}")
    return faults


def manifest_faults(pe, level):
    manifests = resources(pe, RT_MANIFEST)
    if 1 not in manifests:
        return ["no application manifest (RT_MANIFEST 1)"]
    root = ElementTree.fromstring(manifests[1][0])

    def find(tag):
        return [element for element in root.iter() if element.tag.split("}")[-1] == tag]

    faults = []
    levels = [element.get("level") for element in find("requestedExecutionLevel")]
    if levels != [level]:
        faults.append(f"execution level {levels}, not {level}")
    systems = [element.get("Id") for element in find("supportedOS")]
    if WINDOWS_10 not in systems:
        faults.append(f"Windows 10/11 not among the supported systems {systems}")
    if level != "asInvoker":
        return faults
    awareness = [element.text for element in find("dpiAwareness")]
    if awareness != ["PerMonitorV2"]:
        faults.append(f"DPI awareness {awareness}")
    controls = [(element.get("name"), element.get("version")) for element in find("assemblyIdentity")]
    if ("Microsoft.Windows.Common-Controls", "6.0.0.0") not in controls:
        faults.append(f"no dependency on the common controls 6: {controls}")
    return faults


def check(path, version, nsis, ico):
    pe = pefile.PE(path)
    faults = icon_faults(pe, 103 if nsis else "IDI_ICON1", ico) + version_faults(pe, path, version, nsis)
    if nsis:
        return faults + manifest_faults(pe, "requireAdministrator")
    faults += manifest_faults(pe, "asInvoker")
    stamp = pe.FILE_HEADER.TimeDateStamp
    if stamp not in (0, int(os.environ.get("SOURCE_DATE_EPOCH", "0"))):
        faults.append(f"the PE header bears the time {stamp}")
    return faults


def main(arguments):
    version, paths = arguments[0], arguments[1:]
    nsis = "--nsis" in paths
    paths = [path for path in paths if path != "--nsis"]
    ico = None
    if "--icon" in paths:
        at = paths.index("--icon")
        ico = paths[at + 1]
        del paths[at:at + 2]
    status = 0
    for path in paths:
        faults = check(path, version, nsis, ico)
        for fault in faults:
            print(f"{path}: {fault}", file=sys.stderr)
        if faults:
            status = 1
        else:
            print(f"{os.path.basename(path)}: icon, version {version} and manifest"
                  + (" (requireAdministrator)" if nsis else ""))
    return status


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
