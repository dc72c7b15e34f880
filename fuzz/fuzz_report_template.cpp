// Report templates: any bytes give a template that names a report view and
// has columns, or an error that says why not.
#include "FuzzSupport.h"

#include <ReportTemplate.h>
#include <ReportDatabase.h>

using namespace kv::rpt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TemplateParseResult r = ParseReportTemplate(std::string(reinterpret_cast<const char*>(data), size));
    KV_FUZZ_CHECK(r.report.has_value() || !r.error.isEmpty());
    if (r.report) {
        KV_FUZZ_CHECK(!r.report->columns.empty());
        for (const ReportColumn& c : r.report->columns)
            KV_FUZZ_CHECK(c.widthPercent >= 0 && c.widthPercent <= 100 && !c.field.isEmpty());
    }
    return 0;
}
