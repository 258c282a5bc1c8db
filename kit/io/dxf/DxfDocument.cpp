#include "kit/io/dxf/DxfDocument.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "kit/io/dxf/DxfGroupWriter.h"
#include "kit/io/dxf/DxfTextCodec.h"
#include "kit/io/dxf/DxfTokenizer.h"

namespace dxf {

namespace {

struct TVersionName {
    EDxfVersion version;
    const char* name;
};

constexpr TVersionName kVersions[] = {
    {EDxfVersion::kR12, "AC1009"},  {EDxfVersion::kR13, "AC1012"},  {EDxfVersion::kR14, "AC1014"},
    {EDxfVersion::k2000, "AC1015"}, {EDxfVersion::k2004, "AC1018"}, {EDxfVersion::k2007, "AC1021"},
    {EDxfVersion::k2010, "AC1024"}, {EDxfVersion::k2013, "AC1027"}, {EDxfVersion::k2018, "AC1032"},
};

}  // namespace

bool DxfVersionFromName(std::string_view acadver, EDxfVersion& version) {
    for (const auto& v : kVersions) {
        if (acadver == v.name) {
            version = v.version;
            return true;
        }
    }
    // R10 and R11 files share the R12 layout closely enough to read them as R12.
    if (acadver == "AC1006" || acadver == "AC1004") {
        version = EDxfVersion::kR12;
        return true;
    }
    return false;
}

const char* DxfVersionName(EDxfVersion version) {
    for (const auto& v : kVersions) {
        if (v.version == version) {
            return v.name;
        }
    }
    return "AC1032";
}

const TDxfGroup* TDxfRecord::Find(int code) const {
    for (const auto& g : groups) {
        if (g.code == code) {
            return &g;
        }
    }
    return nullptr;
}

std::string_view TDxfRecord::Text(int code, std::string_view fallback) const {
    const TDxfGroup* g = Find(code);
    return g && g->IsText() ? std::string_view(g->text) : fallback;
}

std::int64_t TDxfRecord::Integer(int code, std::int64_t fallback) const {
    const TDxfGroup* g = Find(code);
    return g && g->IsInteger() ? g->integer : fallback;
}

TDxfSection* CDxfDocument::FindSection(std::string_view name) {
    for (auto& s : m_sections) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

const TDxfSection* CDxfDocument::FindSection(std::string_view name) const {
    return const_cast<CDxfDocument*>(this)->FindSection(name);
}

const std::vector<TDxfGroup>* CDxfDocument::HeaderVariable(std::string_view name,
                                                           std::vector<TDxfGroup>& scratch) const {
    const TDxfSection* header = FindSection("HEADER");
    if (!header || header->records.empty() || !header->records.front().headless) {
        return nullptr;
    }
    const auto& groups = header->records.front().groups;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].code == 9 && groups[i].text == name) {
            scratch.clear();
            for (std::size_t j = i + 1; j < groups.size() && groups[j].code != 9; ++j) {
                scratch.push_back(groups[j]);
            }
            return &scratch;
        }
    }
    return nullptr;
}

bool CDxfDocument::Read(std::string_view data, TDxfError& error) {
    m_sections.clear();
    m_groupCount = 0;
    error = TDxfError();
    CDxfTokenizer tokenizer(data);
    m_binary = tokenizer.IsBinary();

    auto fail = [&](EDxfStatus status, const std::string& message) {
        error.status = status;
        error.line = m_binary ? 0 : tokenizer.Line();
        error.offset = tokenizer.Offset();
        error.message = tokenizer.Where() + ": " + message;
        m_sections.clear();
        return false;
    };
    auto failEnd = [&](const std::string& what) {
        if (tokenizer.Error()) {
            error = tokenizer.Error();
            m_sections.clear();
            return false;
        }
        return fail(EDxfStatus::kTruncated, "the file ends " + what);
    };

    TDxfGroup g;
    // Comments (999) may precede anything; they carry nothing the drawing needs.
    auto next = [&]() {
        while (tokenizer.Next(g)) {
            if (g.code != 999) {
                ++m_groupCount;
                return true;
            }
        }
        return false;
    };

    if (!next()) {
        if (tokenizer.Error() && tokenizer.Error().status != EDxfStatus::kTruncated) {
            error = tokenizer.Error();
            error.status = EDxfStatus::kNotDxf;
            error.message = "not a DXF file (" + error.message + ")";
            return false;
        }
        error.status = data.empty() ? EDxfStatus::kNotDxf : EDxfStatus::kTruncated;
        error.message =
            data.empty() ? "not a DXF file: the file is empty" : "the file ends before its first section";
        error.line = 1;
        return false;
    }
    if (!g.Is(0, "SECTION")) {
        error.status = EDxfStatus::kNotDxf;
        error.line = m_binary ? 0 : tokenizer.Line();
        error.offset = tokenizer.Offset();
        error.message = tokenizer.Where() + ": not a DXF file (it does not start with a SECTION)";
        return false;
    }

    bool sawEof = false;
    while (!sawEof) {
        // at a 0/SECTION group
        std::size_t sectionLine = m_binary ? tokenizer.Offset() : tokenizer.Line();
        if (!next()) {
            return failEnd("inside a section start");
        }
        if (g.code != 2 || !g.IsText()) {
            return fail(EDxfStatus::kBadStructure, "a SECTION must be followed by its name (group code 2)");
        }
        TDxfSection section;
        section.name = g.text;
        section.line = sectionLine;
        if (!next()) {
            return failEnd("inside section " + section.name);
        }
        TDxfRecord* record = nullptr;
        bool ended = false;
        while (true) {
            if (g.code == 0 && g.IsText()) {
                if (g.text == "ENDSEC") {
                    ended = true;
                    break;
                }
                if (g.text == "SECTION" || g.text == "EOF") {
                    return fail(EDxfStatus::kBadStructure,
                                "section " + section.name + " has no ENDSEC before " + g.text);
                }
                section.records.emplace_back();
                record = &section.records.back();
                record->groups.reserve(12);  // most records hold a dozen groups or more
                record->type = std::move(g.text);
                record->line = m_binary ? tokenizer.Offset() : tokenizer.Line();
            } else {
                if (!record) {
                    section.records.emplace_back();
                    record = &section.records.back();
                    record->headless = true;
                    record->line = m_binary ? tokenizer.Offset() : tokenizer.Line();
                }
                record->groups.push_back(std::move(g));
                g = TDxfGroup();
            }
            if (!next()) {
                break;
            }
        }
        if (!ended) {
            return failEnd("inside section " + section.name + " (no ENDSEC)");
        }
        m_sections.push_back(std::move(section));
        if (!next()) {
            return failEnd("after section " + m_sections.back().name + " (no EOF)");
        }
        if (g.Is(0, "EOF")) {
            sawEof = true;
        } else if (!g.Is(0, "SECTION")) {
            return fail(EDxfStatus::kBadStructure, "expected SECTION or EOF after ENDSEC");
        }
    }

    // Version and code page come from the header; text of files before 2007 is in the code page.
    m_version = EDxfVersion::kR12;
    m_codePage = "ANSI_1252";
    std::vector<TDxfGroup> scratch;
    bool haveVersion = false;
    if (const auto* v = HeaderVariable("$ACADVER", scratch); v && !v->empty() && v->front().IsText()) {
        haveVersion = DxfVersionFromName(v->front().text, m_version);
        if (!haveVersion) {
            // Newer versions keep the 2018 layout so far; older unknown ones are read as R12.
            haveVersion = true;
            m_version = v->front().text > "AC1032" ? EDxfVersion::k2018 : EDxfVersion::kR12;
        }
    }
    if (!haveVersion) {
        // Minimal files have no header; the subclass markers of R13 and later tell the two layouts apart.
        for (const auto& s : m_sections) {
            for (const auto& r : s.records) {
                if (r.Find(100)) {
                    m_version = EDxfVersion::k2000;
                    break;
                }
            }
        }
    }
    if (const auto* v = HeaderVariable("$DWGCODEPAGE", scratch); v && !v->empty() && v->front().IsText()) {
        m_codePage = v->front().text;
    }
    CDxfTextCodec codec(m_version >= EDxfVersion::k2007, m_codePage, !m_binary);
    for (auto& s : m_sections) {
        if (!codec.IsPlain(s.name)) {
            s.name = codec.Decode(s.name);
        }
        for (auto& r : s.records) {
            if (!codec.IsPlain(r.type)) {
                r.type = codec.Decode(r.type);
            }
            for (auto& group : r.groups) {
                if (group.type == EDxfValueType::kString && !codec.IsPlain(group.text)) {
                    group.text = codec.Decode(group.text);
                }
            }
        }
    }
    return true;
}

bool CDxfDocument::ReadFile(const std::string& path, TDxfError& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = TDxfError();
        error.status = EDxfStatus::kIoError;
        error.message = "cannot open " + path;
        return false;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = TDxfError();
        error.status = EDxfStatus::kIoError;
        error.message = "cannot read " + path;
        return false;
    }
    return Read(data, error);
}

std::string CDxfDocument::Write(const TDxfWriteOptions& options) const {
    std::string out;
    CDxfGroupWriter writer(out, options.binary, options.binary && m_version == EDxfVersion::kR12,
                           options.precision);
    CDxfTextCodec codec(m_version >= EDxfVersion::k2007, m_codePage, !options.binary);
    for (const auto& section : m_sections) {
        writer.String(0, "SECTION");
        writer.String(2, codec.IsPlain(section.name) ? section.name : codec.Encode(section.name));
        for (const auto& record : section.records) {
            if (!record.headless) {
                writer.String(0, codec.IsPlain(record.type) ? record.type : codec.Encode(record.type));
            }
            for (const auto& group : record.groups) {
                if (group.type == EDxfValueType::kString && !codec.IsPlain(group.text)) {
                    writer.String(group.code, codec.Encode(group.text));
                } else {
                    writer.Write(group);
                }
            }
        }
        writer.String(0, "ENDSEC");
    }
    writer.String(0, "EOF");
    return out;
}

bool CDxfDocument::WriteFile(const std::string& path, const TDxfWriteOptions& options,
                             TDxfError& error) const {
    std::string data = Write(options);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    if (!out) {
        error = TDxfError();
        error.status = EDxfStatus::kIoError;
        error.message = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace dxf
