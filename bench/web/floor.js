const robot = document.getElementById('robot');
let x = -104;
setInterval(() => {
    x = x > 372 ? -230 : x + 10;
    robot.style.transform = `translate(${x}px, 32px)`;
}, 60);
