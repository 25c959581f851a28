{{! The program summary: totals and the order of the operations. }}
<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Program summary - {{part}}</title>
<style>
body { font-family: sans-serif; }
table { border-collapse: collapse; }
th, td { border: 1px solid #888; padding: 2px 6px; }
td.number { text-align: right; }
</style>
</head>
<body>
<h1>Program summary</h1>
<table class="header">
<tr><th>Part</th><td class="part">{{part}}</td></tr>
<tr><th>Setup</th><td class="setup">{{setup}}</td></tr>
<tr><th>Program</th><td class="program">{{program}}</td></tr>
<tr><th>Units</th><td class="units">{{units}}</td></tr>
</table>
<h2>Totals</h2>
<table class="totals">
<tr><th>Operations</th><td class="operation_count number">{{operation_count}}</td></tr>
<tr><th>Tools</th><td class="tool_count number">{{tool_count}}</td></tr>
<tr><th>Skipped as out of date</th><td class="skipped_count number">{{skipped_count}}</td></tr>
<tr><th>Path length ({{units}})</th><td class="total_path_length number">{{total_path_length}}</td></tr>
<tr><th>Cutting length ({{units}})</th><td class="total_cutting_length number">{{total_cutting_length}}</td></tr>
<tr><th>Rapid length ({{units}})</th><td class="total_rapid_length number">{{total_rapid_length}}</td></tr>
<tr><th>Estimated time (min)</th><td class="total_time number">{{total_time}}</td></tr>
</table>
<h2>Program order</h2>
{{^operations}}
<p class="operations_none">The program holds no operation.</p>
{{/operations}}
<ol class="order">
{{#operations}}
<li class="operation"><span class="name">{{name}}</span> ({{program}}{{#path}}, <span class="time">{{time}}</span> min{{/path}}{{^path}}, no tool path{{/path}})</li>
{{/operations}}
</ol>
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
