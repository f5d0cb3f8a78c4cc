/* The band detection model (an ONNX file) carried in the program's read-only
   data. The build names the file in KST_BAND_DETECTION_MODEL_FILE. */
    .section .rodata.kst_band_detection_model, "a", @progbits
    .balign 64
    .globl kst_band_detection_model_begin
    .globl kst_band_detection_model_end
kst_band_detection_model_begin:
    .incbin KST_BAND_DETECTION_MODEL_FILE
kst_band_detection_model_end:
    .byte 0

    .section .note.GNU-stack, "", @progbits
