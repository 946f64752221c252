// A stand-in for the DPMS calls of libXext, preloaded into the saver (LD_PRELOAD) where the X
// server has no DPMS (Xvfb; Xorg's dummy driver and Xephyr on Debian 12 have none either): the
// display's power level is the first word of the file named by CL_FAKE_DPMS_FILE ("on",
// "standby", "suspend" or "off"; a missing file is "on"). Everything else of the program talks
// to the real server.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

Bool DPMSQueryExtension(Display* display, int* event_base, int* error_base) {
    static_cast<void>(display);
    *event_base = 0;
    *error_base = 0;
    return True;
}

Bool DPMSCapable(Display* display) {
    static_cast<void>(display);
    return True;
}

Status DPMSInfo(Display* display, CARD16* power_level, BOOL* state) {
    static_cast<void>(display);
    char word[16] = "on";
    const char* name = std::getenv("CL_FAKE_DPMS_FILE");
    std::FILE* file = name != nullptr ? std::fopen(name, "r") : nullptr;
    if (file != nullptr) {
        if (std::fscanf(file, "%15s", word) != 1) std::strcpy(word, "on");
        std::fclose(file);
    }
    *state = True;
    if (std::strcmp(word, "standby") == 0)
        *power_level = DPMSModeStandby;
    else if (std::strcmp(word, "suspend") == 0)
        *power_level = DPMSModeSuspend;
    else if (std::strcmp(word, "off") == 0)
        *power_level = DPMSModeOff;
    else
        *power_level = DPMSModeOn;
    return 1;
}

}  // extern "C"
