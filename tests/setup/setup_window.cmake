# Tests of the setup window, the change-password flow from it, help and About.
