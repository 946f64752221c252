# Tests of the libmpv video device.
