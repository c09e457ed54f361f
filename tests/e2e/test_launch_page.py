"""The own origin's launch page at work in the real engine, served by the client's own asset
service with its real policy header (tests/e2e/viewer/launch_page_viewer opens one window on it):
its probe of the game address, the opening and error states, the retry button, and a page whose
script hash is stale. The page cannot report to the test server itself (its policy admits no
such request), so the tests watch the requests it makes, the game page it leaves for, and the
window's pixels; every screenshot stays in the test's folder.

The window is 1024 x 720 CSS pixels at scale 1, so the design's sizes are screen pixels."""

import time
from dataclasses import dataclass

from harness import display as x
from harness.client import GAME_ADDRESS
from harness.game_server import Gate
from harness.picture import Box, Picture, hex_colour, near
from harness.procs import WaitTimeout

PROBE_PATH = "/launcher.php"
PROBE_TARGET = "/launcher.php?client=native"
VIEWPORT = (1024, 720)
# Screenshots are slow on a busy machine, and the engine may take seconds to paint at all.
LOOK_TIMEOUT = 60.0
# How long the server may hold an answer back while the test looks at the window.
HOLD = 100.0

CARD_WIDTH = 440  # min(440px, 100vw - 40px), border included
STATUS_HEIGHT = 24
BUTTON_GAP = 18
SPINNER = 17
SPINNER_GAP = 10
MARK = 18

RED = hex_colour("#ef4135")
BLUE = hex_colour("#0055a4")
EYEBROW = hex_colour("#9ec9f5")
CARD_FILL, CARD_ALPHA = (2, 22, 42), 0.63


@dataclass(frozen=True)
class Layout:
    padding: tuple  # the card's inner spacing: top and bottom, left and right
    emblem: int  # the emblem's side


WIDE = Layout((42, 32), 104)
NARROW = Layout((34, 22), 88)  # a viewport at most 520 pixels wide


def brightness(colour):
    return sum(colour)


def is_ink(colour):
    """Text and spinner strokes: light in every channel (the red mark is not)."""
    return min(colour) > 120


def is_white(colour):
    return min(colour) > 235


def is_red_mark(colour):
    return colour[0] > 200 and colour[1] < 110 and colour[2] < 100


def ridge(values, at):
    """A one-pixel line lighter than what lies two pixels either side (the card's and the
    button's borders, drawn in translucent white)."""
    return values[at] > values[at - 2] + 35 and values[at] > values[at + 2] + 35


class Look:
    """What one screenshot of the launch page shows: the card and the parts inside it, found from
    the pixels and the design's sizes."""

    def __init__(self, picture, layout=WIDE):
        self.picture = picture
        self.layout = layout
        self.card = self._card()

    def _card(self):
        p = self.picture
        width, height = p.width, p.height
        # A column inside the card but clear of its rounded corners and of the text.
        column = width // 2 - CARD_WIDTH // 2 + 50
        values = [brightness(p[column, y]) for y in range(height)]
        rows = [y for y in range(2, height - 2) if ridge(values, y)]
        if len(rows) < 2:
            return None
        top, bottom = rows[0], rows[-1]
        middle = (top + bottom) // 2
        values = [brightness(p[x, middle]) for x in range(width)]
        columns = [x for x in range(2, width - 2) if ridge(values, x)]
        if len(columns) < 2:
            return None
        return Box(columns[0], top, columns[-1] + 1, bottom + 1)

    @property
    def painted(self):
        """The card is drawn, the emblem in it and the grain over the backdrop: the engine may
        paint either image a little after the rest, and on a busy machine one without the other."""
        return (self.card is not None and self.card.height > 200 and self.emblem() is not None
                and self.grained())

    def grained(self):
        """The grain's fine noise shows on the backdrop above the card: without it the gradients
        change by less than a quarter of a level from one pixel to the next, with it by about
        one on average."""
        p = self.picture
        box = Box(20, 20, p.width - 20, min(60, self.card.top - 20))
        steps = [max(abs(a - b) for a, b in zip(p[x, y], p[x + 1, y]))
                 for y in range(box.top, box.bottom) for x in range(box.left, box.right, 3)]
        return sum(steps) / len(steps) > 0.5

    def __str__(self):
        if self.card is None:
            return f"{self.picture.path}: no card"
        return (f"{self.picture.path}: card {self.card}, emblem {self.emblem()}, mark"
                f" {self.mark()}, button {self.button()}, status line {self.drawn()}")

    def inside(self):
        """The card's content box."""
        c = self.card
        vertical, horizontal = self.layout.padding
        return Box(c.left + 1 + horizontal, c.top + 1 + vertical,
                   c.right - 1 - horizontal, c.bottom - 1 - vertical)

    def button(self):
        """The retry button's border box, or None when no button shows: a block as wide as the
        card's content, its border a lighter line, at the foot of the content box."""
        inside = self.inside()
        # A column inside the button, past its rounded corners (radius 13), and left of
        # anything the status line may hold.
        column = inside.left + 15
        values = [brightness(self.picture[column, y]) for y in range(self.picture.height)]
        rows = [y for y in range(inside.top + 200, inside.bottom + 1) if ridge(values, y)]
        if len(rows) < 2:
            return None
        top, bottom = rows[0], rows[-1]
        middle = (top + bottom) // 2
        values = [brightness(self.picture[x, middle]) for x in range(self.picture.width)]
        columns = [x for x in range(self.card.left + 3, self.card.right - 3) if ridge(values, x)]
        if len(columns) < 2:
            return None
        return Box(columns[0], top, columns[-1] + 1, bottom + 1)

    def status_line(self):
        """The status line's box: the last row of the content, or the row 18 pixels above the
        button when it shows."""
        inside, button = self.inside(), self.button()
        bottom = button.top - BUTTON_GAP if button else inside.bottom
        return Box(inside.left, bottom - STATUS_HEIGHT, inside.right, bottom)

    def _band(self, margin):
        band = self.status_line()
        return Box(band.left, band.top - margin, band.right, band.bottom + margin)

    def drawn(self):
        """Everything drawn on the status line: the spinner's whole ring (its faint part too)
        or the mark, and the message."""
        return self.picture.bounds(self._band(3), lambda c: c[0] > 30)

    def mark(self):
        """The red disc of the error state, where it shows in the status line."""
        return self.picture.bounds(self._band(4), is_red_mark)

    def spinner(self):
        """The box of the spinner's ring: the status line's first 17 pixels."""
        drawn, band = self.drawn(), self.status_line()
        middle = (band.top + band.bottom) // 2
        return Box(drawn.left, middle - SPINNER // 2 - 1, drawn.left + SPINNER,
                   middle + SPINNER // 2 + 2)

    def text(self):
        """The bounds of the message's ink, right of the spinner or mark."""
        lead = self.mark() or self.spinner()
        band = self._band(2)
        return self.picture.bounds(Box(lead.right + 2, band.top, band.right, band.bottom),
                                   is_ink)

    def text_width(self):
        return self.text().width

    def emblem(self):
        """The bounds of the emblem's white speech bubble."""
        inside = self.inside()
        side = self.layout.emblem
        return self.picture.bounds(Box(inside.left, inside.top, inside.right, inside.top + side),
                                   is_white)


def look_at(display, window, path, layout=WIDE):
    return Look(Picture(x.screenshot(display.name, window, path)), layout)


def wait_for_look(display, window, path, condition, what, layout=WIDE):
    """Screenshots the window into path until condition(look) holds; the last one stays."""
    deadline = time.monotonic() + LOOK_TIMEOUT
    while True:
        look = look_at(display, window, path, layout)
        if look.painted and condition(look):
            return look
        if time.monotonic() > deadline:
            raise WaitTimeout(f"the window never showed {what} in {LOOK_TIMEOUT:g} s;"
                              f" the last screenshot: {look}")
        time.sleep(0.2)


def connecting(look):
    return look.mark() is None and look.button() is None and look.drawn() is not None


def erring(look):
    return look.mark() is not None and look.button() is not None


def check_page(look):
    """The parts of the design that every state shares: backdrop, card, emblem, eyebrow,
    heading and version label where the design puts them, in its colours."""
    p, card = look.picture, look.card
    # The card: 440 pixels wide, centred both ways, filled with its translucent navy over the
    # backdrop (seen a few pixels above it), with a lighter 1-pixel border.
    assert abs(card.width - CARD_WIDTH) <= 1, f"{p.path}: card {card}"
    assert abs(card.centre[0] - p.width // 2) <= 1, f"{p.path}: card {card} not centred"
    assert abs(card.centre[1] - p.height // 2) <= 2, f"{p.path}: card {card} not centred"
    behind = p.mean(Box(card.left + 60, card.top - 14, card.left + 90, card.top - 8))
    expected = tuple(CARD_ALPHA * f + (1 - CARD_ALPHA) * b for f, b in zip(CARD_FILL, behind))
    fill = p.mean(Box(card.left + 8, card.top + 60, card.left + 28, card.top + 80))
    assert near(expected, 10)(fill), \
        f"{p.path}: card fill {fill}, expected about {expected} over the backdrop {behind}"
    border = p[card.left + 60, card.top]
    assert near(tuple(0.18 * 255 + 0.82 * c for c in fill), 14)(border), \
        f"{p.path}: card border {border} over the fill {fill}"

    # The backdrop: the blue glow at 23% 28% and the red one at 78% 70% of a layer reaching 25%
    # beyond each edge, over the dark diagonal gradient; the drift moves them a little.
    def glow(fx, fy):
        cx = round(-0.25 * p.width + fx * 1.5 * p.width)
        cy = round(-0.25 * p.height + fy * 1.5 * p.height)
        return p.mean(Box(cx - 25, cy - 25, cx + 25, cy + 25))
    blue, red = glow(0.23, 0.28), glow(0.78, 0.70)
    assert blue[2] > 120 and blue[2] > 3 * blue[0] and blue[2] > blue[1] + 40, \
        f"{p.path}: no blue glow at the upper left: {blue}"
    assert red[0] > 70 and red[0] > red[2] + 15 and red[0] > red[1] + 25, \
        f"{p.path}: no red glow at the lower right: {red}"
    for corner in ((10, 10), (p.width - 11, 10), (10, p.height - 11)):
        colour = p.mean(Box(corner[0] - 5, corner[1] - 5, corner[0] + 5, corner[1] + 5))
        assert max(colour) < 150 and colour[2] > colour[0] + 25, \
            f"{p.path}: the backdrop at {corner} is {colour}, not a dark blue"

    # The emblem: its white bubble 336/512 of its side wide, centred, turned by -3 degrees
    # (the right end of the bubble's top edge stands higher), with its blue and red bands.
    side = look.layout.emblem
    bubble = look.emblem()
    assert bubble is not None, f"{p.path}: no emblem in the card"
    assert 0 <= bubble.width - round(336 / 512 * side) <= 4, \
        f"{p.path}: emblem bubble {bubble}, for an emblem of {side} pixels"
    assert abs(bubble.centre[0] - p.width // 2) <= 3, f"{p.path}: emblem bubble {bubble}"
    inside = look.inside()
    assert abs(bubble.top - (inside.top + round(82 / 512 * side))) <= 4, \
        f"{p.path}: emblem bubble {bubble}, the card's content starting at {inside.top}"

    def top_of_white(column):
        return next(y for y in range(bubble.top, bubble.bottom) if is_white(p[column, y]))
    rise = top_of_white(bubble.left + 12) - top_of_white(bubble.right - 12)
    assert 1 <= rise <= 6, f"{p.path}: the emblem's top edge rises by {rise} px, not about 3"
    emblem_box = Box(bubble.left - 20, bubble.top - 20, bubble.right + 20, bubble.bottom + 20)
    assert p.matching(emblem_box, near(BLUE, 40)), f"{p.path}: no blue band in the emblem"
    assert p.matching(emblem_box, near(RED, 40)), f"{p.path}: no red band in the emblem"

    # The eyebrow in its light blue, 24 pixels under the emblem; the heading in white below it.
    eyebrow = Box(inside.left, inside.top + side + 24, inside.right, inside.top + side + 24 + 16)
    assert len(p.matching(eyebrow, near(EYEBROW, 30))) > 50, f"{p.path}: no eyebrow at {eyebrow}"
    heading = p.bounds(Box(inside.left, eyebrow.bottom, inside.right, eyebrow.bottom + 70),
                       is_white)
    assert heading is not None and heading.width > 200 and heading.height > 25, \
        f"{p.path}: no heading under the eyebrow: {heading}"
    assert abs(heading.centre[0] - p.width // 2) <= 4, f"{p.path}: heading {heading} not centred"

    # The version label: 16 pixels from the right edge, 13 from the bottom, faint white.
    label = p.bounds(Box(p.width - 120, p.height - 40, p.width, p.height),
                     lambda c: min(c) > 70)
    assert label is not None, f"{p.path}: no version label at the lower right"
    assert p.width - 16 - 3 <= label.right <= p.width - 16 + 1, f"{p.path}: label {label}"
    assert p.height - 13 - 7 <= label.bottom <= p.height - 13, f"{p.path}: label {label}"


def check_turning_spinner(display, window, look, path, steady=True):
    """The spinner: a ring of faint white with a white arc, left of the message, and turning:
    a later screenshot shows the arc elsewhere on its circle. It turns once in 0.75 s and a
    screenshot takes a while, so a few are taken, at uneven intervals, until one differs.
    steady: the message does not change meanwhile."""
    p, spinner = look.picture, look.spinner()
    assert abs(look.drawn().height - SPINNER) <= 2, f"{p.path}: status line {look.drawn()}"
    assert p.matching(spinner, lambda c: min(c) > 180), f"{p.path}: no white arc at {spinner}"
    text = look.text()
    assert abs(text.left - spinner.right - SPINNER_GAP) <= 3, \
        f"{p.path}: message {text}, spinner {spinner}"
    changes = []
    for pause in (0.0, 0.2, 0.35, 0.1):
        time.sleep(pause)
        later = look_at(display, window, path, look.layout)
        moved = [abs(a - b) for a, b in zip(vars(later.text()).values(), vars(text).values())]
        if max(moved) > 1:
            assert not steady, f"{path}: the message moved from {text} to {later.text()}"
            # Another message, the line centred anew: start again from this screenshot.
            p, spinner, text = later.picture, later.spinner(), later.text()
            continue
        changes.append(p.differing(later.picture, spinner))
        if changes[-1] > 8:
            return
    raise AssertionError(f"{p.path} and {path}: the spinner at {spinner} stands still"
                         f" (pixels changed: {changes})")


def check_no_button(look):
    """Nothing but the card's fill under the status line: no border line across it, and no
    lighter fill than the card's beside the status line."""
    p, card, status = look.picture, look.card, look.status_line()
    below = Box(card.left + 30, status.bottom + 3, card.right - 30, card.bottom - 3)
    for column in (below.left, card.centre[0], below.right - 1):
        values = [brightness(p[column, y]) for y in range(p.height)]
        lines = [y for y in range(below.top, below.bottom) if ridge(values, y)]
        assert not lines, f"{p.path}: lines under the status line at x {column}: {lines}"
    fill = brightness(p.mean(Box(card.left + 8, status.top, card.left + 28, status.bottom)))
    under = brightness(p.mean(below))
    assert under < fill + 25, \
        f"{p.path}: the card is lighter under the status line ({under}) than beside it ({fill})"


def check_connecting(display, window, look, again_path):
    p = look.picture
    check_page(look)
    assert look.mark() is None, f"{p.path}: the error mark shows"
    check_no_button(look)
    drawn = look.drawn()
    assert abs(drawn.centre[0] - p.width // 2) <= 3, f"{p.path}: status line {drawn} not centred"
    check_turning_spinner(display, window, look, again_path)


def check_error(look):
    p = look.picture
    check_page(look)
    mark, button, inside = look.mark(), look.button(), look.inside()
    assert mark is not None, f"{p.path}: no red mark"
    assert abs(mark.width - MARK) <= 1 and abs(mark.height - MARK) <= 1, f"{p.path}: mark {mark}"
    status = look.status_line()
    assert abs(mark.centre[1] - status.centre[1]) <= 2, \
        f"{p.path}: the mark {mark} is not in the status line {status}"
    # The "!" in white in the middle of the disc.
    assert p.matching(Box(mark.left + 6, mark.top + 3, mark.right - 6, mark.bottom - 3),
                      lambda c: min(c) > 200), f"{p.path}: no white '!' in the mark {mark}"
    # The message follows the mark; the line is centred.
    text, drawn = look.text(), look.drawn()
    assert abs(text.left - mark.right - SPINNER_GAP) <= 3, f"{p.path}: message {text}, mark {mark}"
    assert drawn.left == mark.left, f"{p.path}: something left of the mark: {drawn}"
    assert abs(drawn.centre[0] - p.width // 2) <= 3, f"{p.path}: status line {drawn} not centred"
    # The button: the content's full width, 18 pixels under the status line, reaching down to
    # the card's bottom padding, its fill the card's lightened by a tenth of white.
    assert button is not None, f"{p.path}: no retry button"
    assert abs(button.left - inside.left) <= 1 and abs(button.right - inside.right) <= 1, \
        f"{p.path}: button {button}, the card's content {inside}"
    assert abs(button.bottom - inside.bottom) <= 1, f"{p.path}: button {button}, {inside}"
    assert 40 <= button.height <= 54, f"{p.path}: button {button}"
    fill = p.mean(Box(button.left + 4, button.top + 3, button.left + 40, button.top + 8))
    card = p.mean(Box(look.card.left + 4, button.top + 3, look.card.left + 24, button.top + 8))
    expected = tuple(0.1 * 255 + 0.9 * c for c in card)
    assert near(expected, 8)(fill), \
        f"{p.path}: button fill {fill}, expected about {expected} over the card {card}"
    label = p.bounds(Box(button.left + 3, button.top + 3, button.right - 3, button.bottom - 3),
                     is_white)
    assert label is not None and abs(label.centre[0] - button.centre[0]) <= 3, \
        f"{p.path}: no centred white label in the button {button}: {label}"


def check_probe(request):
    """The probe: a no-cors, uncached fetch of the game address, not a navigation."""
    assert (request.method, request.host, request.port, request.target) == \
        ("GET", "game.orvane.test", 443, PROBE_TARGET), request
    headers = request.headers
    assert headers.get("Sec-Fetch-Mode") == "no-cors", headers
    assert headers.get("Sec-Fetch-Dest") == "empty", headers
    assert headers.get("Cache-Control") == "no-cache", headers  # cache mode "no-store"


def check_navigation(request):
    assert (request.method, request.host, request.port, request.target) == \
        ("GET", "game.orvane.test", 443, PROBE_TARGET), request
    assert request.headers.get("Sec-Fetch-Mode") == "navigate", request.headers
    assert request.headers.get("Sec-Fetch-Dest") == "document", request.headers


def check_arrival(game):
    """The game page the launch page left for: in the top window at the game address, with the
    launch page's entry replaced (one entry), and going back leaves it where it is (a return to
    the launch page would have sent another probe)."""
    arrived = game.wait_for_report("arrived")
    assert arrived["url"] == GAME_ADDRESS and arrived["top"], arrived
    assert arrived["historyLength"] == 1, f"the launch page stayed in the history: {arrived}"
    before = len(game.requests(PROBE_PATH))
    after_back = game.wait_for_report("still-here")
    assert after_back == {"url": GAME_ADDRESS, "historyLength": 1}, after_back
    assert len(game.requests(PROBE_PATH)) == before, "going back reached the launch page again"


def close(viewer):
    viewer.close_window()
    assert viewer.wait() == 0


def test_a_probe_answered_even_with_500_leads_to_opening_and_replaces_the_page(
        game, display, launch_viewer, tmp_path):
    probe, navigation = Gate(HOLD), Gate(HOLD)
    game.route(PROBE_PATH, status=500, body="erreur interne\n", content_type="text/plain",
               gate=probe, once=True)
    game.route(PROBE_PATH, page="launch_target.html", gate=navigation, once=True)
    viewer = launch_viewer(display)
    window = viewer.window()

    # Connecting: the probe is out and held unanswered.
    (request,) = game.wait_for_requests(PROBE_PATH)
    check_probe(request)
    shot = tmp_path / "connecting.png"
    before = wait_for_look(display, window, shot, connecting, "the connecting state")
    assert (before.picture.width, before.picture.height) == VIEWPORT
    check_connecting(display, window, before, tmp_path / "connecting-later.png")
    # The backdrop drifts: left of the card, hardly a pixel keeps its exact colour.
    later = Picture(tmp_path / "connecting-later.png")
    backdrop = Box(0, 0, before.card.left - 60, VIEWPORT[1])
    assert before.picture.differing(later, backdrop, threshold=0) > backdrop.width * 100, \
        "the backdrop stands still"
    assert len(game.requests()) == 1, [r.target for r in game.requests()]

    # Opening: the probe got its 500 and the page leaves for the game address, whose answer is
    # held. The launch page stays on screen, neither in error nor blank. When the engine paints
    # "Ouverture de la salle de situation…" on the page it is leaving is its own affair (at once,
    # seconds later, or not at all), so the message is not looked at.
    probe.open()
    requests = game.wait_for_requests(PROBE_PATH, 2)
    check_navigation(requests[1])
    opening = look_at(display, window, tmp_path / "opening.png")
    assert opening.painted and connecting(opening), f"not the launch page: {opening}"
    check_page(opening)
    check_no_button(opening)
    check_turning_spinner(display, window, opening, tmp_path / "opening-later.png", steady=False)

    navigation.open()
    check_arrival(game)
    assert len(game.requests(PROBE_PATH)) == 2
    close(viewer)


def test_an_unreachable_server_shows_the_error_and_retry_brings_back_connecting(
        game, display, launch_viewer, tmp_path):
    game.route(PROBE_PATH, drop=True)
    viewer = launch_viewer(display)
    window = viewer.window()
    (request,) = game.wait_for_requests(PROBE_PATH)
    check_probe(request)
    error = wait_for_look(display, window, tmp_path / "error.png", erring, "the error state")
    check_error(error)
    error_width = error.text_width()

    # The page does not try again by itself.
    time.sleep(3.0)
    assert len(game.requests(PROBE_PATH)) == 1, [r.target for r in game.requests()]
    still = look_at(display, window, tmp_path / "error-later.png")
    assert still.mark() == error.mark() and still.button() == error.button()

    # A click on the button: Connecting again while the new probe is held, then, once the
    # server answers, the game address.
    retry = Gate(HOLD)
    game.route(PROBE_PATH, page="launch_target.html", gate=retry)
    x.click(display.name, window, *error.button().centre)
    requests = game.wait_for_requests(PROBE_PATH, 2)
    check_probe(requests[1])
    again = wait_for_look(display, window, tmp_path / "retry.png", connecting,
                          "the connecting state after the click")
    check_connecting(display, window, again, tmp_path / "retry-later.png")
    assert again.text_width() < error_width - 40, \
        f"the message after the click is as wide as the error's ({again.text_width()} px)"
    # The card lost the button and its gap, and stays centred.
    assert abs((error.card.height - again.card.height) -
               (BUTTON_GAP + error.button().height)) <= 2, (error.card, again.card)

    retry.open()
    check_navigation(game.wait_for_requests(PROBE_PATH, 3)[2])
    check_arrival(game)
    close(viewer)


def test_with_a_stale_script_hash_the_script_never_runs(game, display, launch_viewer, tmp_path):
    viewer = launch_viewer(display, args=["--stale-hash"])
    window = viewer.window()
    wait_for_look(display, window, tmp_path / "stale.png", connecting, "the page's first state")
    time.sleep(4.0)
    assert game.requests() == [], [r.target for r in game.requests()]
    # The style sheet (admitted by its nonce) and the emblem (by 'self') still apply: the page
    # shows what its markup holds, the connecting state, for good.
    look = look_at(display, window, tmp_path / "stale.png")
    check_connecting(display, window, look, tmp_path / "stale-later.png")
    assert game.requests() == []
    close(viewer)


def test_at_520_pixels_wide_the_card_tightens_and_the_emblem_shrinks(
        game, display, launch_viewer, tmp_path):
    """The error state shows the most of the card's spacing: the button spans the content box.
    At 521 pixels the wide values hold; at 520 the narrow ones (the card stays 440 wide)."""
    game.route(PROBE_PATH, drop=True)
    viewer = launch_viewer(display)
    window = viewer.window()
    wait_for_look(display, window, tmp_path / "error.png", erring, "the error state")

    def laid_out(width, layout):
        """The error state at that width, in that layout: the button spans the layout's content
        box and the emblem has the layout's size (the engine lays out again a little after the
        window is resized)."""
        def check(look):
            button, bubble, inside = look.button(), look.emblem(), look.inside()
            return (look.picture.width == width and erring(look)
                    and (button.left, button.right) == (inside.left, inside.right)
                    and abs(button.bottom - inside.bottom) <= 1
                    and 0 <= bubble.width - round(336 / 512 * layout.emblem) <= 4)
        return check

    for width, layout in ((521, WIDE), (520, NARROW)):
        x.request_size(display.name, window, width, VIEWPORT[1])
        look = wait_for_look(display, window, tmp_path / f"error-{width}.png",
                             laid_out(width, layout), f"the {layout} at {width} pixels", layout)
        check_error(look)
    close(viewer)


def test_with_reduced_motion_the_spinner_and_backdrop_stand_still(
        game, display, launch_viewer, user, tmp_path):
    """GTK's animations turned off is how the desktop says it prefers reduced motion."""
    settings = user.config_home / "gtk-3.0" / "settings.ini"
    settings.parent.mkdir(parents=True, exist_ok=True)
    settings.write_text("[Settings]\ngtk-enable-animations=false\n")
    probe = Gate(HOLD)
    game.route(PROBE_PATH, gate=probe)
    viewer = launch_viewer(display)
    window = viewer.window()
    game.wait_for_requests(PROBE_PATH)
    first = wait_for_look(display, window, tmp_path / "still.png", connecting,
                          "the connecting state")
    check_page(first)
    spinner = first.spinner()
    assert first.picture.matching(spinner, lambda c: min(c) > 180), \
        f"{first.picture.path}: no white arc at {spinner}"
    backdrop = Box(0, 0, first.card.left - 60, VIEWPORT[1])
    for pause in (0.0, 0.2, 0.35, 0.1):
        time.sleep(pause)
        later = look_at(display, window, tmp_path / "still-later.png")
        assert later.spinner() == spinner, f"{later.picture.path}: spinner {later.spinner()}"
        assert first.picture.differing(later.picture, spinner) == 0, \
            f"{later.picture.path}: the spinner turned"
        assert first.picture.differing(later.picture, backdrop, threshold=0) == 0, \
            f"{later.picture.path}: the backdrop moved"
    probe.open()
    game.wait_for_requests(PROBE_PATH, 2)
    close(viewer)
