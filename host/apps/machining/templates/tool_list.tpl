{{! The tool list: the tools in the order of first use with the operations that use them. }}
<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Tool list - {{part}}</title>
<style>
body { font-family: sans-serif; }
table { border-collapse: collapse; }
th, td { border: 1px solid #888; padding: 2px 6px; }
td.number { text-align: right; }
</style>
</head>
<body>
<h1>Tool list</h1>
<table class="header">
<tr><th>Part</th><td class="part">{{part}}</td></tr>
<tr><th>Setup</th><td class="setup">{{setup}}</td></tr>
<tr><th>Program</th><td class="program">{{program}}</td></tr>
<tr><th>Units</th><td class="units">{{units}}</td></tr>
</table>
<p>Diameters in {{units}}.</p>
<h2>Tools</h2>
{{^tools}}
<p class="tools_none">The program uses no tool.</p>
{{/tools}}
<table class="tools">
<tr><th>#</th><th>Tool</th><th>Subtype</th><th>Diameter</th><th>Operations</th><th>Used by</th></tr>
{{#tools}}
<tr class="tool"><td class="index">{{index}}</td><td class="name">{{name}}</td><td class="subtype">{{subtype}}</td><td class="diameter number">{{diameter}}</td><td class="operation_count number">{{operation_count}}</td><td class="operations">{{#tool_operations}}<span class="operation">{{name}}</span>{{^last}}, {{/last}}{{/tool_operations}}</td></tr>
{{/tools}}
</table>
<h2>Skipped as out of date</h2>
{{^skipped}}
<p class="skipped_none">None.</p>
{{/skipped}}
{{#skipped}}
{{#first}}<ul class="skipped">{{/first}}
<li class="skipped">{{name}}</li>
{{#last}}</ul>{{/last}}
{{/skipped}}
</body>
</html>
