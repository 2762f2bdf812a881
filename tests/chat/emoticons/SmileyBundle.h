/*
 * Builds emoticon bundles on disk for tests. Each bundle is a temporary folder holding
 * SmileyTable.plist, a property list whose SmileyList array has one dictionary per TestSmiley. It
 * also holds an 8 by 8 red TIFF for each entry that has a file name and asks for a picture.
 * Entries with picture false keep their Filename key but have no file, and entries with no file
 * name leave the key out.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/TempFolder.h"

// A bundle folder for tests: a definition file written from entries and, for each entry
// with a picture, a small TIFF.
struct TestSmiley {
    std::vector<std::string> codes;  // UTF-8
    std::string fileName;            // empty: no "Filename" key
    bool picture = true;             // whether the picture file is written
    std::string name = "Face";
};

// Escapes only <, > and &, which is enough for text inside XML elements: "<3" becomes "&lt;3".
inline std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

inline void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, and binary mode
    // writes the bytes exactly as given.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string PlistDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "</plist>\n";
}

// Each entry becomes a dictionary with its codes in an array under ASCII, an optional Filename and
// its SmileyName.
inline std::string SmileyEntryXml(const TestSmiley& smiley) {
    std::string xml = "<dict><key>ASCII</key><array>";
    for (const std::string& code : smiley.codes)
        xml += "<string>" + XmlEscape(code) + "</string>";
    xml += "</array>";
    if (!smiley.fileName.empty())
        xml += "<key>Filename</key><string>" + XmlEscape(smiley.fileName) + "</string>";
    xml += "<key>SmileyName</key><string>" + XmlEscape(smiley.name) + "</string></dict>\n";
    return xml;
}

inline std::string SmileyTableXml(const std::vector<TestSmiley>& smilies) {
    std::string body = "<dict><key>SmileyList</key><array>\n";
    for (const TestSmiley& smiley : smilies)
        body += SmileyEntryXml(smiley);
    return PlistDocument(body + "</array></dict>\n");
}

inline void WritePicture(const std::string& path, QColor colour) {
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(colour);
    picture.save(QString::fromStdString(path), "tiff");
}

class SmileyBundle {
public:
    explicit SmileyBundle(const std::vector<TestSmiley>& smilies) {
        WriteText(fFolder.File("SmileyTable.plist"), SmileyTableXml(smilies));
        // Pictures are named after the entry's file name plus .tiff and filled red, the colour the
        // selector tests look for at each cell's centre.
        for (const TestSmiley& smiley : smilies) {
            if (!smiley.fileName.empty() && smiley.picture)
                WritePicture(fFolder.File(smiley.fileName + ".tiff"), Qt::red);
        }
    }
    // This folder path is what CSmilies::Create is given in the tests.
    const std::string& Path() const { return fFolder.Path(); }
    std::string File(const std::string& name) const { return fFolder.File(name); }

private:
    TempFolder fFolder;
};
