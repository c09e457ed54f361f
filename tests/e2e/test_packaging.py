"""The Debian package: its contents, the desktop files' validity, lintian, and the packaged
executable opening a window the desktop recognises as this application."""

import os
import subprocess
from pathlib import Path

import pytest

from harness import display as x
from harness import project
from harness.client import Client, client_env

ROOT = Path(__file__).resolve().parents[2]
DEB = Path(os.environ.get("ORVANE_DEB",
                          ROOT / f"build/package/deb/orvane-republique_{project.version()}_amd64.deb"))
APP_ID = "fr.orvane.rorivedavu"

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


@pytest.fixture(scope="module")
def deb():
    if not DEB.exists():
        if os.environ.get("ORVANE_DEB"):
            pytest.fail(f"the package {DEB} was not built")
        pytest.skip(f"no package at {DEB}: ./dev package builds it (./dev test always does)")
    return DEB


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
    assert f"Version: {project.version()}" in fields
    assert "Architecture: amd64" in fields
    assert "Section: web" in fields
    assert "Maintainer: Orvane Curulix <support@orvane.fr>" in fields
    assert "libwebkit2gtk-4.1-0" in fields, fields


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


def test_the_packaged_client_opens_a_window_the_desktop_recognises(unpacked, display, user,
                                                                   resources, tmp_path):
    executable = unpacked / "usr/bin/orvane-republique"
    client = Client(str(executable), (), client_env(user, display.name), user.cwd, tmp_path,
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
