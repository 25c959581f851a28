{{! The operation list: every operation of the program in program order with its tool, feeds and figures. }}
<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Operation list - {{part}}</title>
<style>
body { font-family: sans-serif; }
table { border-collapse: collapse; }
th, td { border: 1px solid #888; padding: 2px 6px; }
td.number { text-align: right; }
</style>
</head>
<body>
<h1>Operation list</h1>
<table class="header">
<tr><th>Part</th><td class="part">{{part}}</td></tr>
<tr><th>Setup</th><td class="setup">{{setup}}</td></tr>
<tr><th>Program</th><td class="program">{{program}}</td></tr>
<tr><th>Units</th><td class="units">{{units}}</td></tr>
</table>
<p>Lengths and diameters in {{units}}, feeds in {{units}} per minute, times in minutes.</p>
<h2>Operations</h2>
<table class="operations">
<tr><th>#</th><th>Operation</th><th>Type</th><th>Subtype</th><th>Program</th><th>Tool</th><th>Tool diameter</th><th>Feed</th><th>Spindle (rpm)</th><th>Rapid rate</th><th>Path length</th><th>Cutting length</th><th>Rapid length</th><th>Time</th></tr>
{{#operations}}
<tr class="operation"><td class="index">{{index}}</td><td class="name">{{name}}</td><td class="type">{{type}}</td><td class="subtype">{{subtype}}</td><td class="program">{{program}}</td><td class="tool">{{tool}}</td><td class="tool_diameter number">{{tool_diameter}}</td><td class="feed number">{{feed}}</td><td class="spindle_rpm number">{{spindle_rpm}}</td><td class="rapid_rate number">{{rapid_rate}}</td>{{#path}}<td class="path_length number">{{path_length}}</td><td class="cutting_length number">{{cutting_length}}</td><td class="rapid_length number">{{rapid_length}}</td><td class="time number">{{time}}</td>{{/path}}{{^path}}<td class="no_path" colspan="4">no tool path</td>{{/path}}</tr>
{{/operations}}
<tr class="total"><td colspan="10">Total of {{operation_count}} operations</td><td class="total_path_length number">{{total_path_length}}</td><td class="total_cutting_length number">{{total_cutting_length}}</td><td class="total_rapid_length number">{{total_rapid_length}}</td><td class="total_time number">{{total_time}}</td></tr>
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
