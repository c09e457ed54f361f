"""The Debian and RPM packages: their contents, the desktop files' validity, lintian and rpmlint,
the RPM against the .deb, the hardening of both executables, and each packaged executable opening
a window the desktop recognises as this application."""

import os
import re
import shutil
import subprocess
import time
from pathlib import Path

import pytest

from harness import debian_root
from harness import display as x
from harness import project
from harness.client import Client, client_env

ROOT = Path(__file__).resolve().parents[2]
APP_ID = "fr.orvane.rorivedavu"
VERSION = project.version()
PACKAGES = ROOT / "build/package/packages"
DEB = Path(os.environ.get("ORVANE_DEB", PACKAGES / f"orvane-republique_{VERSION}_amd64.deb"))
RPM = Path(os.environ.get("ORVANE_RPM", PACKAGES / f"orvane-republique-{VERSION}-1.x86_64.rpm"))

EXPECTED_FILES = {
    "usr/bin/orvane-republique",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/32x32/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/128x128/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
    "usr/share/doc/orvane-republique/copyright",
    "usr/share/doc/orvane-republique/changelog.gz",
    "usr/share/man/man6/orvane-republique.6.gz",
}


@pytest.fixture
def game():
    """The packaged clients open the release game host, never the test game server: these tests
    start no server on port 443, so they can run as root outside a network namespace of their
    own, which the Debian 13 test needs to reach Debian's mirror."""
    yield None


def built(package, variable):
    if not package.exists():
        if os.environ.get(variable):
            pytest.fail(f"the package {package} was not built")
        pytest.skip(f"no package at {package}: ./dev package builds it (./dev test always does)")
    return package


@pytest.fixture(scope="module")
def deb():
    return built(DEB, "ORVANE_DEB")


@pytest.fixture(scope="module")
def rpm():
    return built(RPM, "ORVANE_RPM")


@pytest.fixture(scope="module")
def unpacked(deb, tmp_path_factory):
    root = tmp_path_factory.mktemp("deb-root")
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
    return root


def run(*argv):
    return subprocess.run(argv, capture_output=True, text=True)


def test_the_package_holds_exactly_the_install_layout(deb, unpacked):
    files = {str(path.relative_to(unpacked)) for path in unpacked.rglob("*") if not path.is_dir()}
    assert files == EXPECTED_FILES
    fields = run("dpkg-deb", "-f", str(deb), "Package", "Version", "Architecture", "Section",
                 "Maintainer", "Depends").stdout
    assert "Package: orvane-republique" in fields
    assert f"Version: {VERSION}" in fields
    assert "Architecture: amd64" in fields
    assert "Section: web" in fields
    assert "Maintainer: Orvane Curulix <support@orvane.fr>" in fields
    assert "libwebkit2gtk-4.1-0" in fields, fields


# --- ICU: our static copy stays ours, and neither package is tied to one release's ICU.

# ICU's symbols: the C functions carry the version (u_errorName_72, uidna_openUTS46_72), the C++
# ones its versioned namespace (icu_72::), the data its entry point (icudt72_dat).
ICU_SYMBOL = re.compile(r"icu_\d+|^u[a-z0-9]*_\w+_\d+$|^icudt\d+_dat$")


def test_the_executable_exports_no_icu_symbol(unpacked):
    # The web engine's own ICU lives in the same process: an ICU symbol exported by the executable
    # (GTK links it with --export-dynamic) would take the engine's lookups of that name.
    executable = unpacked / "usr/bin/orvane-republique"
    result = run("nm", "-D", "--defined-only", str(executable))
    assert result.returncode == 0, result.stderr
    exported = [line.split()[-1] for line in result.stdout.splitlines()]
    assert exported, result.stdout
    assert not [name for name in exported if ICU_SYMBOL.search(name)], exported
    needed = run("readelf", "-d", str(executable)).stdout
    assert "libicu" not in needed, needed


def test_neither_package_names_an_icu_library(deb, rpm):
    depends = deb_fields(deb)["Depends"]
    assert "libicu" not in depends, depends
    requires = run("rpm", "-qpR", str(rpm)).stdout
    assert "libicu" not in requires, requires


def test_desktop_entry_and_metainfo_validate(unpacked):
    desktop = unpacked / f"usr/share/applications/{APP_ID}.desktop"
    result = run("desktop-file-validate", str(desktop))
    assert result.returncode == 0 and not result.stdout.strip(), result.stdout + result.stderr
    entry = desktop.read_text()
    assert "Name=Orvane Curulix — Rizedadodo Française\n" in entry
    assert f"StartupWMClass={APP_ID}\n" in entry

    metainfo = unpacked / f"usr/share/metainfo/{APP_ID}.metainfo.xml"
    result = run("appstreamcli", "validate", "--no-net", "--pedantic", str(metainfo))
    assert result.returncode == 0, result.stdout + result.stderr


def test_lintian_reports_no_error(deb):
    result = run("lintian", "--no-tag-display-limit", str(deb))
    errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
    assert not errors, result.stdout


def test_the_icons_decode_at_their_sizes(unpacked):
    for size in (32, 128, 256):
        png = unpacked / f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
        header = png.read_bytes()[:24]
        assert header[:8] == b"\x89PNG\r\n\x1a\n"
        assert int.from_bytes(header[16:20], "big") == size
        assert int.from_bytes(header[20:24], "big") == size


def opens_a_window_the_desktop_recognises(executable, display, user, resources, tmp_path,
                                          args=()):
    client = Client(str(executable), args, client_env(user, display.name), user.cwd, tmp_path,
                    display.name, "packaged")
    resources.add(client, client.finish)
    window = client.window()
    assert x.title(display.name, window) == "Orvane Curulix : Rizedadodo Française"
    wm_class = run("xprop", "-display", display.name, "-id", str(window), "WM_CLASS").stdout
    assert f'"{APP_ID}"' in wm_class.split("=", 1)[1].split(",")[0], wm_class
    icon = run("xprop", "-display", display.name, "-id", str(window), "_NET_WM_ICON").stdout
    assert "Icon (32 x 32)" in icon, icon[:200]
    client.close_window()
    assert client.wait() == 0


def test_the_packaged_client_opens_a_window_the_desktop_recognises(unpacked, display, user,
                                                                   resources, tmp_path):
    opens_a_window_the_desktop_recognises(unpacked / "usr/bin/orvane-republique", display, user,
                                          resources, tmp_path)


# --- The RPM: the same install rules as the .deb, for the distributions that take RPMs.

# Where the scratch root keeps its RPM database (below the root, as every --root path is).
RPM_DB = "/var/lib/rpm"


def rpm_query(package, query_format):
    result = run("rpm", "-qp", "--queryformat", query_format, str(package))
    assert result.returncode == 0, result.stderr
    return result.stdout


@pytest.fixture(scope="module")
def scratch_root(rpm, tmp_path_factory):
    """The RPM installed into an empty folder: only the package's own files are there."""
    root = tmp_path_factory.mktemp("rpm-root")
    result = run("rpm", "--root", str(root), "--dbpath", RPM_DB, "--nodeps", "-i", str(rpm))
    assert result.returncode == 0, result.stdout + result.stderr
    return root


def deb_fields(deb):
    """The .deb's control fields, each by its first line."""
    lines = run("dpkg-deb", "-f", str(deb)).stdout
    return dict(re.findall(r"^(\S+): (.*)$", lines, re.MULTILINE))


def test_the_rpm_is_named_and_described_from_the_project(deb, rpm):
    assert rpm.name == f"orvane-republique-{VERSION}-1.x86_64.rpm"
    name, version, release, arch = rpm_query(
        rpm, "%{NAME}\n%{VERSION}\n%{RELEASE}\n%{ARCH}\n").splitlines()
    assert (name, version, release, arch) == ("orvane-republique", VERSION, "1", "x86_64")
    assert version == deb_fields(deb)["Version"]

    summary, licence, url = rpm_query(rpm, "%{SUMMARY}\n%{LICENSE}\n%{URL}\n").splitlines()
    assert summary == "Client natif d'Orvane Curulix : Rizedadodo Française"
    assert licence == "LicenseRef-proprietary"
    assert url == "https://rizedadodo.orvane.fr/"
    assert url == deb_fields(deb)["Homepage"]
    # The .deb's extended description, a line per line, is the RPM's description.
    deb_description = run("dpkg-deb", "-f", str(deb), "Description").stdout.splitlines()
    assert deb_description[0] == summary
    assert rpm_query(rpm, "%{DESCRIPTION}").splitlines() == [
        line.removeprefix(" ") for line in deb_description[1:]]

    changelog = run("rpm", "-qp", "--changelog", str(rpm)).stdout
    assert re.match(rf"\* \w{{3}} \w{{3}} \d\d \d{{4}} Orvane Curulix <support@orvane.fr> - "
                    rf"{re.escape(VERSION)}-1\n- \S", changelog), changelog


def test_both_packages_recommend_the_french_dictionaries(deb, rpm):
    """Text fields are spell-checked in French when the player's languages have no dictionary."""
    assert deb_fields(deb).get("Recommends") == "hunspell-fr", deb_fields(deb)
    recommends = run("rpm", "-qp", "--recommends", str(rpm))
    assert recommends.returncode == 0, recommends.stderr
    assert recommends.stdout.split() == ["hunspell-fr"], recommends.stdout


def test_the_rpm_holds_the_debs_files_with_the_same_modes_and_owners(deb, rpm, unpacked):
    # rpm -qlp names every file and every folder the package owns; of the folders, only its
    # documentation folder: the others belong to the filesystem and the icon theme.
    listed = set(run("rpm", "-qlp", str(rpm)).stdout.split())
    deb_files = {str(path.relative_to(unpacked)) for path in unpacked.rglob("*")
                 if not path.is_dir()}
    assert listed == {f"/{name}" for name in deb_files} | {"/usr/share/doc/orvane-republique"}

    rpm_entries = {}
    for line in rpm_query(rpm, "[%{FILEMODES:perms} %{FILEUSERNAME}/%{FILEGROUPNAME} "
                               "%{FILENAMES}\n]").splitlines():
        mode, owner, path = line.split(" ", 2)
        rpm_entries[path] = (mode, owner)
    deb_entries = {}
    for line in run("dpkg-deb", "-c", str(deb)).stdout.splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        deb_entries["/" + path.removeprefix("./").rstrip("/")] = (mode, owner)
    assert rpm_entries.keys() <= deb_entries.keys()
    assert {path: rpm_entries[path] for path in rpm_entries} == \
        {path: deb_entries[path] for path in rpm_entries}
    assert rpm_entries["/usr/bin/orvane-republique"] == ("-rwxr-xr-x", "root/root")


def debian_package_of(soname):
    """The installed Debian package that holds a 64-bit shared library, by its soname."""
    owners = run("dpkg-query", "-S", f"*/x86_64-linux-gnu/{soname}").stdout.splitlines()
    packages = {line.split(":", 1)[0] for line in owners if line.endswith(f"/{soname}")}
    assert len(packages) == 1, (soname, owners)
    return packages.pop()


# The programs the engine's sandbox needs, by the path the engine starts each from, and the
# Debian package that has it there.
SANDBOX_PROGRAMS = {"/usr/bin/bwrap": "bubblewrap", "/usr/bin/xdg-dbus-proxy": "xdg-dbus-proxy"}


def test_the_rpm_requires_the_libraries_the_deb_depends_on(deb, rpm):
    requires = run("rpm", "-qpR", str(rpm)).stdout.split("\n")
    requires = [line.strip() for line in requires if line.strip()]
    # Only what rpmbuild derives: sonames (with their symbol versions), the dynamic loader's hash
    # style and rpm's own features; no distribution's package names.
    soname = re.compile(r"^(lib[\w.+-]+\.so[.\d]*)\((GLIBC\w*_[\d.]+|GCC_[\d.]+|CXXABI_[\d.]+|"
                        r"GLIBCXX_[\d.]+|)\)\(64bit\)$")
    others = [line for line in requires if not soname.match(line)
              and not line.startswith(("rtld(", "rpmlib("))]
    assert set(others) == set(SANDBOX_PROGRAMS), requires
    libraries = {soname.match(line).group(1) for line in requires if soname.match(line)}
    assert "libwebkit2gtk-4.1.so.0" in libraries, requires

    # The .deb's Depends come from the same executable through dpkg-shlibdeps: on this machine
    # each soname the RPM requires is in exactly one of the packages the .deb depends on.
    depends = deb_fields(deb)["Depends"]
    deb_packages = {re.match(r"\s*([\w.+-]+)", item).group(1) for item in depends.split(",")}
    assert {debian_package_of(library) for library in libraries} == \
        deb_packages - set(SANDBOX_PROGRAMS.values())


def test_both_packages_bring_the_engines_sandbox(deb, rpm):
    """The web engine starts its web-process sandbox with bubblewrap and xdg-dbus-proxy: both
    packages depend on them, the RPM by the paths the engine starts them from."""
    depends = deb_fields(deb)["Depends"]
    deb_packages = {re.match(r"\s*([\w.+-]+)", item).group(1) for item in depends.split(",")}
    assert set(SANDBOX_PROGRAMS.values()) <= deb_packages, depends
    requires = {line.strip() for line in run("rpm", "-qpR", str(rpm)).stdout.splitlines()}
    assert set(SANDBOX_PROGRAMS) <= requires, sorted(requires)
    # On this machine each path is the named Debian package's.
    for path, package in SANDBOX_PROGRAMS.items():
        owner = run("dpkg-query", "-S", path).stdout.split(":", 1)[0]
        assert owner == package, (path, owner)


# The libraries the RPM may require: each has kept its soname for years and is in every current
# Fedora release (41 and 42) under the package named on the right; anything else would be a tie to
# one distribution or one release, as libicuuc.so.72 was.
FEDORA_LIBRARIES = {
    "libc.so.6": "glibc",
    "libm.so.6": "glibc",
    "libgcc_s.so.1": "libgcc",
    "libstdc++.so.6": "libstdc++",
    "libglib-2.0.so.0": "glib2",
    "libgobject-2.0.so.0": "glib2",
    "libgio-2.0.so.0": "glib2",
    "libgdk-3.so.0": "gtk3",
    "libgtk-3.so.0": "gtk3",
    "libgdk_pixbuf-2.0.so.0": "gdk-pixbuf2",
    "libwebkit2gtk-4.1.so.0": "webkit2gtk4.1",
    "libjavascriptcoregtk-4.1.so.0": "javascriptcoregtk4.1",
    "libsoup-3.0.so.0": "libsoup3",
    "libbrotlidec.so.1": "brotli (libbrotli)",
    "libsqlite3.so.0": "sqlite-libs",
}
# Debian 12's C library, which the executable is built against; Fedora 41 has 2.40.
NEWEST_GLIBC = (2, 36)


def test_the_rpm_requires_only_libraries_every_current_fedora_has(rpm):
    requires = [line.strip() for line in run("rpm", "-qpR", str(rpm)).stdout.splitlines()]
    libraries = {re.match(r"([^(]+)\(", line).group(1) for line in requires
                 if line.startswith("lib")}
    assert libraries, requires
    assert libraries <= FEDORA_LIBRARIES.keys(), sorted(libraries - FEDORA_LIBRARIES.keys())
    glibc = [tuple(int(part) for part in version.split("."))
             for version in re.findall(r"\(GLIBC_([\d.]+)\)", "\n".join(requires))]
    assert glibc and max(glibc) <= NEWEST_GLIBC, requires


def test_rpmlint_reports_no_error(rpm):
    result = run("rpmlint", "-c", str(ROOT / "packaging/rpmlint.toml"), str(rpm))
    output = result.stdout + result.stderr
    assert re.search(r"1 packages and 0 specfiles checked; 0 errors", output), output
    assert not [line for line in output.splitlines() if ": E: " in line], output


def test_the_rpm_installs_into_a_scratch_root_and_starts_there(rpm, scratch_root, display, user,
                                                               resources, tmp_path):
    installed = {f"/{path.relative_to(scratch_root)}" for path in scratch_root.rglob("*")
                 if path.is_file() and not f"/{path.relative_to(scratch_root)}".startswith(RPM_DB)}
    listed = set(run("rpm", "-qlp", str(rpm)).stdout.split())
    assert installed == listed - {"/usr/share/doc/orvane-republique"}
    # The scratch root holds nothing but the package: the executable runs from there with the
    # system's own libraries, as it would on a machine that has them.
    opens_a_window_the_desktop_recognises(scratch_root / "usr/bin/orvane-republique", display,
                                          user, resources, tmp_path)


HARDENING_CHECKS = ("Position Independent Executable", "Stack protected",
                    "Fortify Source functions", "Read-only relocations", "Immediate binding",
                    "Stack clash protection", "Control flow integrity")
CONTROL_FLOW = "Control flow integrity"


def c_start_files_declare_control_flow_protection():
    """The linker marks an executable as control-flow protected only when every object it links
    is marked, the C library's start files included; Debian 12's are not, so no executable built
    there can carry the mark, whatever its own code was compiled with."""
    files = [run("g++", f"-print-file-name={name}").stdout.strip()
             for name in ("Scrt1.o", "crti.o", "crtn.o")]
    return all("x86 feature: IBT, SHSTK" in run("readelf", "-n", path).stdout for path in files)


def branch_targets_are_marked(executable):
    """Code compiled with -fcf-protection starts its functions with endbr64; without it an
    executable has only the few of the compiler's own start-up code."""
    code = run("objdump", "-d", "--no-show-raw-insn", str(executable)).stdout
    marks = len(re.findall(r"\tendbr64\b", code))
    returns = len(re.findall(r"\tret\b", code))
    return marks >= returns // 2 and marks > 0, f"{marks} endbr64, {returns} ret"


def hardening_failures(executable):
    """The hardening-check verdicts that say "no", with the report."""
    report = run("hardening-check", str(executable)).stdout
    checks = dict(re.findall(r"^ (.+?): (.*)$", report, re.MULTILINE))
    assert set(HARDENING_CHECKS) <= checks.keys(), report
    failures = [name for name, verdict in checks.items() if verdict.startswith("no")]
    if CONTROL_FLOW in failures and not c_start_files_declare_control_flow_protection():
        marked, counts = branch_targets_are_marked(executable)
        if marked:
            failures.remove(CONTROL_FLOW)
        report += f"(control flow: the C start files are unmarked; its code has {counts})\n"
    return failures, report


@pytest.mark.parametrize("package", ["deb", "rpm"])
def test_the_packaged_executable_is_hardened(package, request):
    root = request.getfixturevalue({"deb": "unpacked", "rpm": "scratch_root"}[package])
    failures, report = hardening_failures(root / "usr/bin/orvane-republique")
    assert not failures, report


# --- The .deb on the next Debian release, installed as a user would: apt-get in a minimal root.

NEXT_RELEASE = "trixie"  # Debian 13


@pytest.fixture(scope="module")
def next_release_root(deb, tmp_path_factory):
    """A throw-away copy of a minimal Debian 13 root (made once per machine, then reused from
    the cache outside the clone) with the .deb installed by apt-get; yields (root, apt-get's
    results)."""
    if os.environ.get("ORVANE_E2E_NAMESPACE") != "mount":
        pytest.skip("installing the .deb into a Debian 13 root needs real root (chroot, mounts, "
                    "dpkg's chown): tests/e2e/run --machine-network as root (./dev test) runs "
                    "it; a run in a user namespace (ORVANE_E2E_USERNS=1, or not root) cannot")
    if not shutil.which("debootstrap"):
        pytest.fail("debootstrap is missing (./dev deps installs it)")
    work = tmp_path_factory.mktemp(NEXT_RELEASE)
    lower, making = debian_root.cached_root(NEXT_RELEASE, work / "debootstrap.log")
    started = time.monotonic()
    root = debian_root.ThrowAwayRoot(lower, work,
                                     debian_root.cache_folder() / f"{NEXT_RELEASE}-apt-archives")
    try:
        shutil.copyfile(deb, root.path / "tmp" / deb.name)
        results = [root.run("apt-get", "update")]
        updated = time.monotonic()
        results.append(root.install("--yes", "--no-install-recommends", f"/tmp/{deb.name}"))
        print(f"{NEXT_RELEASE} root: made in {making:.0f} s (0: reused), apt-get update "
              f"{updated - started:.0f} s, install {time.monotonic() - updated:.0f} s")
        yield root, results
    finally:
        root.close()


@pytest.mark.machine_network
def test_the_deb_installs_and_starts_on_debian_13_trixie(next_release_root, display, user, resources,
                                                  tmp_path):
    root, results = next_release_root
    for result in results:
        assert result.returncode == 0, f"{result.args}:\n{result.stdout[-3000:]}{result.stderr}"
    ldd = root.run("ldd", "/usr/bin/orvane-republique")
    assert ldd.returncode == 0 and "not found" not in ldd.stdout, ldd.stdout + ldd.stderr

    # The installed client, started in the root: the test's user folders and the X server's
    # socket are there at the paths they have outside.
    root.bind(user.root)
    root.bind(user.runtime_dir)
    root.bind("/tmp/.X11-unix")
    opens_a_window_the_desktop_recognises(shutil.which("chroot"), display, user, resources,
                                          tmp_path, args=(str(root.path),
                                                          "/usr/bin/orvane-republique"))
