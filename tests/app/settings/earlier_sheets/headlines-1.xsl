<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/">
<html>
<body style="font:bold 10pt Arial; color: #000000">
<table border="0" width="100%">
<xsl:for-each select="//image">
<tr>
<td align="left" valign="bottom"><strong><xsl:value-of select="title"/></strong></td>
<td align="right" valign="bottom"><a href="{link}"><img src="{url}" border="0" align="bottom" /></a></td>
</tr>
</xsl:for-each>
<tr>
<td colspan="2"><hr style="color: #882222" /></td>
</tr>
</table>
<table border="0" cellpadding="4">
<xsl:for-each select="//item">
<xsl:if test="(position() mod 2) = 1">
<tr>
<td valign="top" width="50%">
<a href="{link}"><strong><xsl:value-of select="title" disable-output-escaping="yes" /></strong></a>
<xsl:if test="enclosure/@url !=''">
&#160;<a href="{enclosure/@url}"><img src="pod.gif" border="0" title="{enclosure/@type} {enclosure/@length}" /></a>
</xsl:if>
<br />
<span style="font: bold 8pt; color: #555555"><xsl:value-of select="pubDate" /></span><xsl:value-of select="age" disable-output-escaping="yes" /><br />
<xsl:value-of select="description" disable-output-escaping="yes" />
</td> 
<td valign="top" width="50%">
<a href="{following-sibling::item/link}"><strong><xsl:value-of select="following-sibling::item/title" disable-output-escaping="yes" /></strong></a>
<xsl:if test="(following-sibling::item/enclosure/@url != '') and (following-sibling::item/enclosure/@url != enclosure/@url)">
&#160;<a href="{following-sibling::item/enclosure/@url}"><img src="pod.gif" border="0" title="{following-sibling::item/enclosure/@type} {following-sibling::item/enclosure/@length}" /></a>
</xsl:if>
<br />
<span style="font: bold 8pt; color: #555555"><xsl:value-of select="following-sibling::item/pubDate" /></span><xsl:value-of select="following-sibling::item/age" disable-output-escaping="yes" /><br />
<xsl:value-of select="following-sibling::item/description" disable-output-escaping="yes" />
</td>
</tr>
<tr>
<td>&#160;</td>
<td>&#160;</td>
</tr>
</xsl:if>
</xsl:for-each>
<tr >
<td colspan="2" align="center" style="font:bold 16pt verdana; color: #226688">
<a href="||Wendrel||">
<img align="bottom" alt="Wendrel" src="WendrelIcon.gif" height="32" width="32" border="0" />
<img align="top" alt="Wendrel" src="WendrelLogo.gif" border="0" />
</a>
<br />
<span style="font:bold 8pt verdana">Wendrel, the news that finds you</span>
</td>
</tr>
</table>
</body>
</html>
</xsl:template>
</xsl:stylesheet>