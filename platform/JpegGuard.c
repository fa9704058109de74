/* The one place that talks to libjpeg through setjmp/longjmp. libjpeg's own error_exit ends the
   process; ours copies the message and jumps back to the guarded function that made the call,
   which answers 0. Only C frames (libjpeg's and these) lie between the setjmp and the longjmp,
   so the C++ side never has an object jumped over: it sees a status and throws by itself. */

/* jpeglib.h needs FILE and size_t declared before it. */
/* clang-format off */
#include <stdio.h>
#include <jpeglib.h>
/* clang-format on */
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

#include "platform/JpegDecoder.h"

/* A real progressive picture has a few dozen scans at most; a file made of thousands of tiny
   scans would keep the decoder busy for minutes. */
enum { kMaxScans = 500 };

struct TovraniJpeg {
  struct jpeg_decompress_struct info;
  struct jpeg_error_mgr error;
  struct jpeg_progress_mgr progress;
  jmp_buf jump;
  int created;
  long warnings;
  char message[JMSG_LENGTH_MAX];
};

static TovraniJpeg* Owner(j_common_ptr common) { return (TovraniJpeg*)common->client_data; }

static void GuardErrorExit(j_common_ptr common) {
  TovraniJpeg* jpeg = Owner(common);
  (*common->err->format_message)(common, jpeg->message);
  longjmp(jpeg->jump, 1);
}

/* Warnings (level -1) are counted, not printed: corrupt data that still decodes is shown as it
   is. Trace messages (level >= 0) are of no interest. */
static void GuardEmitMessage(j_common_ptr common, int level) {
  if (level < 0) ++Owner(common)->warnings;
}

static void GuardOutputMessage(j_common_ptr common) { (void)common; }

static void GuardProgress(j_common_ptr common) {
  TovraniJpeg* jpeg = Owner(common);
  if (jpeg->info.input_scan_number > kMaxScans) {
    snprintf(jpeg->message, sizeof jpeg->message, "too many scans (more than %d)", kMaxScans);
    longjmp(jpeg->jump, 1);
  }
}

TovraniJpeg* TovraniJpegCreate(void) {
  TovraniJpeg* jpeg = (TovraniJpeg*)calloc(1, sizeof(TovraniJpeg));
  if (jpeg == NULL) return NULL;
  jpeg->info.err = jpeg_std_error(&jpeg->error);
  jpeg->error.error_exit = GuardErrorExit;
  jpeg->error.emit_message = GuardEmitMessage;
  jpeg->error.output_message = GuardOutputMessage;
  jpeg->info.client_data = jpeg;
  jpeg->progress.progress_monitor = GuardProgress;
  return jpeg;
}

void TovraniJpegDestroy(TovraniJpeg* jpeg) {
  if (jpeg == NULL) return;
  if (jpeg->created) jpeg_destroy_decompress(&jpeg->info);
  free(jpeg);
}

/* Creates the decompressor (which can fail too, so it runs under the guard of its caller),
   and asks for the APP1 markers, where EXIF lives. */
static void Begin(TovraniJpeg* jpeg) {
  /* Marked first: a half-made decompressor is still safe to destroy, as it starts zeroed. */
  jpeg->created = 1;
  jpeg_create_decompress(&jpeg->info);
  jpeg->info.client_data = jpeg;
  jpeg->info.progress = &jpeg->progress;
  jpeg_save_markers(&jpeg->info, JPEG_APP0 + 1, 0xFFFF);
}

int TovraniJpegOpenMemory(TovraniJpeg* jpeg, const unsigned char* data, unsigned long size) {
  if (setjmp(jpeg->jump)) return 0;
  Begin(jpeg);
  jpeg_mem_src(&jpeg->info, data, size);
  jpeg_read_header(&jpeg->info, TRUE);
  return 1;
}

int TovraniJpegOpenFile(TovraniJpeg* jpeg, FILE* file) {
  if (setjmp(jpeg->jump)) return 0;
  Begin(jpeg);
  jpeg_stdio_src(&jpeg->info, file);
  jpeg_read_header(&jpeg->info, TRUE);
  return 1;
}

struct jpeg_decompress_struct* TovraniJpegInfo(TovraniJpeg* jpeg) {
  return &jpeg->info;
}

int TovraniJpegStart(TovraniJpeg* jpeg) {
  if (setjmp(jpeg->jump)) return 0;
  jpeg_start_decompress(&jpeg->info);
  return 1;
}

int TovraniJpegReadRows(TovraniJpeg* jpeg, unsigned char* first, size_t stride, unsigned* rows) {
  *rows = 0;
  if (setjmp(jpeg->jump)) return 0;
  while (jpeg->info.output_scanline < jpeg->info.output_height) {
    JSAMPROW batch[4];
    JDIMENSION count = jpeg->info.output_height - jpeg->info.output_scanline;
    JDIMENSION i;
    if (count > 4) count = 4;
    for (i = 0; i < count; ++i)
      batch[i] = first + (size_t)(jpeg->info.output_scanline + i) * stride;
    /* Neither source can suspend, so no rows means the decoder has stopped for good. */
    if (jpeg_read_scanlines(&jpeg->info, batch, count) == 0) break;
    *rows = jpeg->info.output_scanline;
  }
  return 1;
}

const char* TovraniJpegMessage(const TovraniJpeg* jpeg) { return jpeg->message; }

long TovraniJpegWarnings(const TovraniJpeg* jpeg) { return jpeg->warnings; }
