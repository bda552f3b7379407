<?xml version="1.0" encoding="iso-8859-1"?>
<!-- The feed list and the topic list as the first tab shows them: every category and every feed or topic
     is a "||title||" link, which selects that node in its tree. Each title is isolated, so that direction
     controls and right-to-left letters in it cannot move the count beside it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="iso-8859-1"/>

<xsl:template match="/">
<html>
<head>
<title>Wendrel</title>
<style>
body { font-family: Verdana, Arial, sans-serif; font-size: 10pt; margin: 8px 12px; }
h1 { font-size: 14pt; color: #336699; }
.category { margin-left: 14px; }
.category > .name { font-weight: bold; margin-top: 6px; }
.entry { margin-left: 14px; }
.count { color: #808080; }
a { color: #003366; text-decoration: none; }
a:hover { text-decoration: underline; }
</style>
</head>
<body>
<h1><a href="||Wendrel||">Wendrel</a></h1>
<xsl:apply-templates select="rss/channel/category"/>
</body>
</html>
</xsl:template>

<xsl:template match="category">
<div class="category">
<div class="name"><a href="||{title}||"><bdi><xsl:value-of select="title"/></bdi></a></div>
<xsl:apply-templates select="item|category"/>
</div>
</xsl:template>

<xsl:template match="item">
<div class="entry"><a href="||{title}||"><bdi><xsl:value-of select="title"/></bdi></a>
<xsl:if test="xmlurl/@count"><xsl:text> </xsl:text><span class="count"><xsl:value-of select="xmlurl/@count"/></span></xsl:if>
</div>
</xsl:template>

</xsl:stylesheet>
