#pragma once

namespace wendrel::xml {
class TXpDocument;
}

namespace wendrel::app {

// Makes an article document safe for every page, export and print built from it: each item's title
// becomes plain text, its description keeps only allowed HTML (relative addresses resolved against the
// item's link), a link that names another scheme than http or https becomes empty, and an enclosure
// that is no web address goes; the channel image keeps only web addresses too. Item, channel and image
// titles lose the direction controls that pair with nothing (WithoutUnpairedDirectionControls). Stored
// files written before are made safe the same way when their feed is next stored.
void SanitiseArticleDocument(xml::TXpDocument& document);

}  // namespace wendrel::app
