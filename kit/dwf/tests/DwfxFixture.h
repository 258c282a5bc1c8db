#pragma once
// A small DWFx (XPS) package built in memory for tests: one fixed page 400 x 300 units with a stroked
// frame, a stroked Bezier and a filled rectangle inside a moved canvas.
#include <string>

#include "kit/dwf/DwfPackage.h"

namespace np_test {

// An XPS package with one fixed page: a stroked path with a curve, a filled rectangle and a line of text.
inline std::string DwfxPackage() {
    DwfZipWriter zip("");
    zip.add("[Content_Types].xml",
            "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
            "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
            "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
            "</Types>");
    zip.add("_rels/.rels",
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" Target=\"/FixedDocumentSequence.fdseq\" Id=\"R0\"/>"
            "</Relationships>");
    zip.add("FixedDocumentSequence.fdseq",
            "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
            "<DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>");
    zip.add("Documents/1/FixedDocument.fdoc",
            "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
            "<PageContent Source=\"/Documents/1/Pages/1.fpage\"/></FixedDocument>");
    zip.add("Documents/1/Pages/1.fpage",
            "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"400\" Height=\"300\" xml:lang=\"en-US\">"
            "<Path Data=\"M 20,20 L 380,20 L 380,280 L 20,280 Z\" Stroke=\"#FF000000\" StrokeThickness=\"2\"/>"
            "<Path Data=\"M 40,250 C 100,150 200,150 260,250\" Stroke=\"#FF0000FF\" StrokeThickness=\"3\"/>"
            "<Canvas RenderTransform=\"1,0,0,1,50,40\">"
            "<Path Data=\"M 0,0 L 100,0 L 100,60 L 0,60 Z\" Fill=\"#FFFF0000\"/>"
            "</Canvas>"
            "</FixedPage>");
    zip.close();
    return zip.data();
}

}  // namespace np_test
