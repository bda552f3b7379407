#pragma once

#include <string_view>

namespace wendrel::app::testing {

// A feed list as the reader writes it: News holds two feeds and the nested Sport category (with World
// inside it, a third level), then a feed after it; Tech follows at the top level.
inline constexpr std::string_view kFeedList = R"xml(<?xml version="1.0" encoding="iso-8859-1"?>
<?xml-stylesheet type="text/xsl" href="wendrel.xsl"?>
<rss version="2.0">
<channel>
 <category>
  <title><![CDATA[News]]></title>
  <item>
   <title><![CDATA[Daily]]></title>
   <xmlurl count="(3)" stale="2" period="1"><![CDATA[http://daily.example/rss]]></xmlurl>
  </item>
  <category>
   <title><![CDATA[Sport]]></title>
   <item>
    <title><![CDATA[Scores]]></title>
    <xmlurl count="(0)" stale="0" period="1"><![CDATA[http://scores.example/feed]]></xmlurl>
   </item>
   <category>
    <title><![CDATA[World]]></title>
    <item>
     <title><![CDATA[Cup]]></title>
     <xmlurl count="(0)" stale="1" period="2"><![CDATA[http://cup.example/my feed.xml]]></xmlurl>
    </item>
   </category>
  </category>
  <item>
   <title><![CDATA[Evening]]></title>
   <xmlurl count="(1)" stale="2" period="1"><![CDATA[http://evening.example/rss]]></xmlurl>
  </item>
 </category>
 <category>
  <title><![CDATA[Tech]]></title>
  <item>
   <title><![CDATA[Daily]]></title>
   <xmlurl count="(0)" stale="2" period="1"><![CDATA[http://second-daily.example/rss]]></xmlurl>
  </item>
 </category>
</channel>
</rss>
)xml";

inline constexpr std::string_view kTopicList = R"xml(<?xml version="1.0" encoding="iso-8859-1"?>
<?xml-stylesheet type="text/xsl" href="wendrel.xsl"?>
<rss version="2.0">
<channel>
 <category>
  <title><![CDATA[Watch]]></title>
  <item>
   <title><![CDATA[Linux]]></title>
   <topic case="False"><![CDATA[linux kernel]]></topic>
  </item>
  <item>
   <title><![CDATA[Exact]]></title>
   <topic case="True"><![CDATA["Free Software"]]></topic>
  </item>
 </category>
</channel>
</rss>
)xml";

}  // namespace wendrel::app::testing
