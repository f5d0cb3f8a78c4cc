# ONNX Runtime is loaded at run time (dlopen) from the folder of the running
# executable. tools/setup_onnxruntime.sh places the verified library in
# third_party/onnxruntime/lib/; every executable that may run the band
# detection model gets a copy beside it.
set(KST_ONNXRUNTIME_LIBRARY ${PROJECT_SOURCE_DIR}/third_party/onnxruntime/lib/libonnxruntime.so.1)
if(NOT EXISTS ${KST_ONNXRUNTIME_LIBRARY})
  message(FATAL_ERROR "ONNX Runtime is missing: run tools/setup.sh (or tools/setup_onnxruntime.sh) first")
endif()

function(kst_place_onnxruntime target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KST_ONNXRUNTIME_LIBRARY}
            $<TARGET_FILE_DIR:${target}>/libonnxruntime.so.1
    VERBATIM)
endfunction()

# The embedded band detection model, carried in the program's read-only data.
set(KST_BAND_DETECTION_MODEL ${PROJECT_SOURCE_DIR}/assets/band_detection.onnx)
