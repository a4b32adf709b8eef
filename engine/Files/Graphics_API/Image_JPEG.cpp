// JPEG images through libjpeg, read from memory. A stream that ends early
// is finished with an end-of-image marker, but one that ends before its
// scan data has no image. A fatal libjpeg error ends the decode with no
// image; every failure is logged with its reason.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "Files/Graphics_API/Image_Codec.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

struct JPEGError {
    jpeg_error_mgr manager;
    jmp_buf exit;
    char message[JMSG_LENGTH_MAX];
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void SourceNothing(j_decompress_ptr) { }

boolean SourceRefill(j_decompress_ptr cinfo)
{
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = sizeof(kEndOfImage);
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = cinfo->src;
    const size_t skip = size_t(count) < source->bytes_in_buffer ? size_t(count) : source->bytes_in_buffer;
    source->next_input_byte += skip;
    source->bytes_in_buffer -= skip;
}

// Warnings (a stream that ended early, say) are not printed.
void OutputNothing(j_common_ptr) { }

void ErrorExit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<JPEGError*>(cinfo->err);
    cinfo->err->format_message(cinfo, error->message);
    longjmp(error->exit, 1);
}

// After the scan header: true when what follows is the end of the data or
// a marker (the stream ended before its scan data, or the source's own
// end-of-image marker stands there), not entropy-coded data.
bool LacksScanData(const jpeg_source_mgr& source)
{
    if (source.next_input_byte == kEndOfImage || source.bytes_in_buffer == 0)
        return true;
    return source.next_input_byte[0] == 0xFF && (source.bytes_in_buffer < 2 || source.next_input_byte[1] != 0x00);
}

void ConvertRow(const uint8_t* row, int components, JDIMENSION width, uint8_t* out)
{
    for (JDIMENSION x = 0; x < width; ++x, out += 4) {
        const uint8_t* in = row + size_t(x) * size_t(components);
        if (components == 1) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = 255;
        } else if (components == 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        } else {
            memcpy(out, in, 4);
        }
    }
}

// A file of many scans makes the decoder walk the whole image once a scan,
// however few bytes each scan has. The scans are bounded, and so is the
// walking: some whole passes over the image, more only as the file's size
// pays for them (a real scan codes every block it covers in some bits).
constexpr int kMaxScans = 500;
constexpr uint64_t kFreePasses = 16;
constexpr uint64_t kBlocksPerByte = 256;

struct ScanBudget {
    jpeg_progress_mgr progress;
    uint64_t blocks;
    uint64_t limit;
};

struct JPEGDecode {
    jpeg_decompress_struct cinfo;
    JPEGError error;
    jpeg_source_mgr source;
    ScanBudget budget;
    uint8_t* row;
    uint8_t* pixels;
};

[[noreturn]] void RefuseScans(j_decompress_ptr cinfo)
{
    auto* error = reinterpret_cast<JPEGError*>(cinfo->err);
    if (cinfo->input_scan_number > kMaxScans)
        snprintf(error->message, sizeof(error->message), "more than %d scans, refused", kMaxScans);
    else
        snprintf(error->message, sizeof(error->message), "scan %d walks more blocks than the file's size allows",
                 cinfo->input_scan_number);
    longjmp(error->exit, 1);
}

// Called before each step of reading the input: a marker, or one row of
// blocks of the scan.
void ScanMonitor(j_common_ptr common)
{
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto* budget = reinterpret_cast<ScanBudget*>(cinfo->progress);
    const int rows = cinfo->comps_in_scan == 1 ? cinfo->cur_comp_info[0]->v_samp_factor : 1;
    budget->blocks += uint64_t(cinfo->MCUs_per_row) * uint64_t(cinfo->blocks_in_MCU) * uint64_t(rows);
    if (cinfo->input_scan_number > kMaxScans || budget->blocks > budget->limit)
        RefuseScans(cinfo);
}

void StartScanBudget(JPEGDecode* d, uint32_t length)
{
    uint64_t blocksPerPass = 0;
    for (int i = 0; i < d->cinfo.num_components; ++i) {
        const jpeg_component_info& component = d->cinfo.comp_info[i];
        blocksPerPass += uint64_t(component.width_in_blocks) * uint64_t(component.height_in_blocks);
    }
    d->budget.progress.progress_monitor = ScanMonitor;
    d->budget.blocks = 0;
    d->budget.limit = blocksPerPass * kFreePasses;
    if (d->budget.limit < uint64_t(length) * kBlocksPerByte)
        d->budget.limit = uint64_t(length) * kBlocksPerByte;
    d->cinfo.progress = &d->budget.progress;
}

// No C++ object with a destructor lives here: libjpeg leaves it by longjmp.
// True with the pixels, or false with the failure's message (empty when it suspended).
bool ImageJPEG_Decode(JPEGDecode* d, const uint8_t* data, uint32_t length)
{
    if (setjmp(d->error.exit))
        return false;
    jpeg_create_decompress(&d->cinfo);
    d->source.next_input_byte = data;
    d->source.bytes_in_buffer = length;
    d->source.init_source = SourceNothing;
    d->source.fill_input_buffer = SourceRefill;
    d->source.skip_input_data = SourceSkip;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = SourceNothing;
    d->cinfo.src = &d->source;
    int header = jpeg_read_header(&d->cinfo, FALSE);
    while (header == JPEG_HEADER_TABLES_ONLY)
        header = jpeg_read_header(&d->cinfo, FALSE);
    if (header != JPEG_HEADER_OK)
        return false;
    if (!Image_SizeAllowed(d->cinfo.image_width, d->cinfo.image_height)) {
        snprintf(d->error.message, sizeof(d->error.message), "an image of %u x %u pixels is too large",
                 d->cinfo.image_width, d->cinfo.image_height);
        return false;
    }
    if (LacksScanData(d->source)) {
        snprintf(d->error.message, sizeof(d->error.message), "the stream ends before its scan data");
        return false;
    }
    // A file of many scans is read whole here; the rows come from memory after.
    StartScanBudget(d, length);
    jpeg_start_decompress(&d->cinfo);
    d->cinfo.progress = nullptr;
    const int components = d->cinfo.output_components;
    const JDIMENSION width = d->cinfo.output_width;
    if (components != 1 && components != 3 && components != 4)
        return false;
    d->row = static_cast<uint8_t*>(LX_ALLOC(uint64_t(width) * uint64_t(components), false));
    d->pixels = static_cast<uint8_t*>(LX_ALLOC(uint64_t(width) * d->cinfo.output_height * 4, true));
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        uint8_t* out = d->pixels + size_t(d->cinfo.output_scanline) * size_t(width) * 4;
        JSAMPROW rows[1] = {d->row};
        if (jpeg_read_scanlines(&d->cinfo, rows, 1) != 1)
            break;
        ConvertRow(d->row, components, width, out);
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

}  // namespace

uint8_t* ReadJPEG(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height)
{
    *width = -1;
    *height = -1;
    if (!data)
        return nullptr;
    auto* d = static_cast<JPEGDecode*>(LX_ALLOC(sizeof(JPEGDecode), true));
    d->cinfo.err = jpeg_std_error(&d->error.manager);
    d->error.manager.error_exit = ErrorExit;
    d->error.manager.output_message = OutputNothing;
    const bool decoded = ImageJPEG_Decode(d, data, length);
    jpeg_destroy_decompress(&d->cinfo);
    MemoryManager_Free(d->row);
    uint8_t* pixels = nullptr;
    if (decoded) {
        pixels = d->pixels;
        *width = int32_t(d->cinfo.output_width);
        *height = int32_t(d->cinfo.output_height);
    } else {
        MemoryManager_Free(d->pixels);
        g_pDebugConsole->Output("ReadJPEG :: %s\n", d->error.message[0] ? d->error.message : "no image");
    }
    MemoryManager_Free(d);
    return pixels;
}
