// cl_virtual_input: a keyboard and a pointer for a Wayland seat that has none (a headless
// compositor), through zwp_virtual_keyboard_v1 and zwlr_virtual_pointer_v1. Both devices live as
// long as the program: a keyboard that comes and goes moves the keyboard focus.
//
// Reads one command a line on standard input and answers "done N ok" (N counts the commands
// from 1) once the compositor has handled it (after a roundtrip), or "done N error TEXT":
//   key K[+K...]        presses the keys in order, then releases them in reverse order
//                       ("Super_L+Return"); K is a keysym name ("a", "space", "Escape") or an
//                       evdev key code after "code:" ("code:28")
//   press K / release K one key
//   move DX DY          relative pointer motion
//   moveto X Y W H      absolute motion to X,Y of a W x H extent (the whole output layout)
//   button B down|up|click   B: left, right, middle or an evdev button code
// Prints "ready" once both devices exist. Modifier state follows the keys pressed, as a real
// keyboard's would.

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

// Each line from standard input becomes protocol requests in three steps: main splits it into
// words, Execute checks them and resolves names to codes, and Devices sends the requests. The
// roundtrip after each command comes before its answer, so a reader that waits for the answer
// knows the input has been processed. One keymap serves both sides: names are looked up in it and
// the compositor receives it as text, so a code means the same key to both. The modifier state
// outlives a command, so a key pressed in one stays held until a later one releases it.
struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

// Called for each advertised global while main waits in its first roundtrip. A pointer still null
// afterwards means the interface was not offered, which main checks. With several seats the first
// one announced is kept.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        // Binding a higher version than the one advertised is a protocol error, hence the cap: an
        // offer of 1 binds 1, an offer of 3 binds 2.
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, version >= 2 ? 2 : 1));
    }
}

// libwayland aborts when an event arrives for a null listener entry, so removals need a handler
// even though nothing is done with them.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

// Event times are 32-bit milliseconds: 5 s and 250000000 ns give 5250. The value wraps after about
// 49 days, so only differences between times mean anything.
uint32_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

class Devices {
public:
    Devices(wl_display* display, const Globals& globals) : display_(display) {
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap_) throw std::runtime_error("no keymap");
        state_ = xkb_state_new(keymap_);
        keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
        pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
        // The protocol refuses key and modifier requests on a keyboard without a keymap, so it
        // goes out before any command can be read.
        SendKeymap();
    }

    // The evdev code of a key given by code or keysym name.
    std::optional<uint32_t> KeyCode(const std::string& key) const {
        // "code:28" gives 28 and "code:28x" is refused, because parsing stops at the x. The size
        // test is needed for a bare "code:", where strtoul reads nothing and also leaves end at
        // the terminator.
        if (key.rfind("code:", 0) == 0) {
            char* end = nullptr;
            const unsigned long number = std::strtoul(key.c_str() + 5, &end, 10);
            if (key.size() > 5 && *end == '\0') return static_cast<uint32_t>(number);
            return std::nullopt;
        }
        // Names are case-sensitive and matched only against the unshifted level of the first
        // layout. "a" is found but "A" is not; a capital is typed as "Shift_L+a".
        const xkb_keysym_t wanted = xkb_keysym_from_name(key.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (wanted == XKB_KEY_NoSymbol) return std::nullopt;
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= xkb_keymap_max_keycode(keymap_); ++code) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, 0, &syms);
            // XKB keycodes are the evdev codes plus 8: Return is 36 in the keymap and 28 here.
            // When several keys carry the symbol, the lowest code wins.
            for (int i = 0; i < count; ++i)
                if (syms[i] == wanted) return code - 8;
        }
        return std::nullopt;
    }

    // Takes an evdev code. The modifiers travel in a request of their own, so the local state is
    // updated first and then serialized in full; after Shift_L goes down, the next key arrives
    // with Shift depressed.
    void Key(uint32_t code, bool down) {
        zwp_virtual_keyboard_v1_key(keyboard_, NowMs(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(state_, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    void Move(double dx, double dy) {
        // Wayland fixed-point numbers have 8 fractional bits, so 1.5 is sent as 384. The frame
        // closes the group of pointer events that belong together.
        zwlr_virtual_pointer_v1_motion(pointer_, NowMs(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        zwlr_virtual_pointer_v1_frame(pointer_);
    }

    void MoveTo(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
        // The compositor reads the position as a fraction of the extent: 640,360 of 1280 x 720 is
        // the centre. Execute refuses a zero extent beforehand.
        zwlr_virtual_pointer_v1_motion_absolute(pointer_, NowMs(), x, y, width, height);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }

    void Button(uint32_t button, bool down) {
        zwlr_virtual_pointer_v1_button(pointer_, NowMs(), button,
                                       down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }

    bool Roundtrip() { return wl_display_roundtrip(display_) >= 0; }

private:
    void SendKeymap() {
        char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
        // The keymap format is a null-terminated string, so the size counts the terminator too.
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("cl-keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) throw std::runtime_error("keymap file");
        std::free(text);
        zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(size));
        // libwayland duplicates the descriptor when the request is queued, so this one can be
        // closed before anything is flushed.
        close(fd);
    }

    wl_display* display_;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    // Mirrors the keys held down and any locks, across commands.
    xkb_state* state_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
};

// Empty parts are dropped, so doubled spaces do no harm, and a blank line gives an empty list.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::optional<uint32_t> ButtonCode(const std::string& name) {
    if (name == "left") return BTN_LEFT;
    if (name == "right") return BTN_RIGHT;
    if (name == "middle") return BTN_MIDDLE;
    char* end = nullptr;
    // Decimal only: "272" is the left button, while "0x110" stops at the x and is refused.
    const unsigned long number = std::strtoul(name.c_str(), &end, 10);
    if (!name.empty() && *end == '\0') return static_cast<uint32_t>(number);
    return std::nullopt;
}

// Carries out one command; an empty string when it was done, else what was wrong.
std::string Execute(Devices& devices, const std::vector<std::string>& words) {
    // Needs at least one word; main answers blank lines itself.
    const std::string& verb = words[0];
    if ((verb == "key" || verb == "press" || verb == "release") && words.size() == 2) {
        // Every name is resolved before the first key goes down, so an unknown key at the end of a
        // combination leaves none of the others held.
        std::vector<uint32_t> codes;
        for (const std::string& key : Split(words[1], '+')) {
            const std::optional<uint32_t> code = devices.KeyCode(key);
            if (!code) return "unknown key " + key;
            codes.push_back(*code);
        }
        if (codes.empty()) return "no key";
        // "key" passes both this test and the next one, so it presses and then releases; "press"
        // and "release" each pass one.
        if (verb != "release")
            for (uint32_t code : codes) devices.Key(code, true);
        if (verb != "press")
            for (auto it = codes.rbegin(); it != codes.rend(); ++it) devices.Key(*it, false);
        return {};
    }
    if (verb == "move" && words.size() == 3) {
        devices.Move(std::atof(words[1].c_str()), std::atof(words[2].c_str()));
        return {};
    }
    if (verb == "moveto" && words.size() == 5) {
        // A word that is not a number reads as 0, which the next line refuses for the extent.
        const auto number = [&](size_t i) { return static_cast<uint32_t>(std::strtoul(words[i].c_str(), nullptr, 10)); };
        if (number(3) == 0 || number(4) == 0) return "empty extent";
        devices.MoveTo(number(1), number(2), number(3), number(4));
        return {};
    }
    if (verb == "button" && words.size() == 3) {
        const std::optional<uint32_t> button = ButtonCode(words[1]);
        if (!button) return "unknown button " + words[1];
        const std::string& action = words[2];
        if (action != "down" && action != "up" && action != "click") return "unknown action " + action;
        // "click" passes both tests: down, then up.
        if (action != "up") devices.Button(*button, true);
        if (action != "down") devices.Button(*button, false);
        return {};
    }
    return "unknown command";
}

}  // namespace

int main() {
    // With a null name the display comes from WAYLAND_DISPLAY in the environment.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "cl_virtual_input: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // The registry sends its current globals before the reply to this roundtrip, so the struct is
    // filled when it returns.
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.keyboards || !globals.pointers) {
        std::fprintf(stderr, "cl_virtual_input: the compositor offers no seat or no virtual keyboard or pointer\n");
        return 1;
    }
    try {
        Devices devices(display, globals);
        // A compositor that rejects the devices or the keymap shows up here, before "ready" is
        // printed.
        if (!devices.Roundtrip()) return 1;
        std::cout << "ready" << std::endl;
        std::string line;
        for (unsigned long count = 1; std::getline(std::cin, line); ++count) {
            const std::vector<std::string> words = Split(line, ' ');
            // Blank lines and failed commands are counted and answered too, which keeps the
            // numbering in step with the lines sent.
            const std::string problem = words.empty() ? "empty command" : Execute(devices, words);
            if (!devices.Roundtrip()) {
                std::cout << "done " << count << " error lost the compositor" << std::endl;
                return 1;
            }
            // std::endl flushes; into a pipe the answer would otherwise stay in the buffer while
            // the reader waits for it.
            std::cout << "done " << count << (problem.empty() ? " ok" : " error " + problem) << std::endl;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cl_virtual_input: %s\n", e.what());
        return 1;
    }
    wl_display_disconnect(display);
    return 0;
}
