# Tests of the instance guard, pointer, message boxes and twips.
cl_add_test(platform_instance_guard_test SOURCES instance_guard_test.cpp LIBS cl_platform)
cl_add_test(platform_message_text_test SOURCES message_text_test.cpp LIBS cl_platform_ui)
cl_add_test(platform_qt_adapters_test SOURCES qt_adapters_test.cpp LIBS cl_platform_ui DISPLAY)
cl_add_test(platform_output_covers_test SOURCES output_covers_test.cpp LIBS cl_platform_ui)
